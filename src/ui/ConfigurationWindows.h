#pragma once

// Second bases of the modal windows that the toolkit builder runs itself; logic code never receives them.

class ProjectCreateWindow {
public:
    virtual ~ProjectCreateWindow() = default;
};

class ApplicationConfigWindow {
public:
    virtual ~ApplicationConfigWindow() = default;
};

class DeviceConfigWindow {
public:
    virtual ~DeviceConfigWindow() = default;
};
