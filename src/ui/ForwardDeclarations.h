#pragma once

// Records and classes that cross the user-interface contracts but belong to other parts of the program. The contracts
// only pass them by reference, pointer or in declarations, so a declaration is all they need; code that implements
// or calls an operation includes the full definition.

// Application core: documents, project summaries, tab controllers.
class ApplicationConfig;
struct ProjectDTO;
class ResourceDTO;
struct ProjectTabStatusDTO;
struct DeviceTabStatusDTO;
class ResourceTabControllerBase;
class WelcomeTabControllerBase;
class ProjectTabControllerBase;
class DeviceTabControllerBase;
class LoadProgress;

// Design data model.
struct ProjectSpec;
struct ItemFieldSpec;
class ParameterFactory;
class CircuitItemFactory;
class MonitorItemFactory;

// Device communication.
struct DeviceDTO;
struct HILDeviceStateDTO;
