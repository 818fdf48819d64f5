#pragma once

class ApplicationConfigController;
class UIGraphicsAccesoryBuilder;

// Writes the settings to their file; when they cannot be written (a link at the file's name, a full disk), tells the
// user why in a message, since the changes then hold only until the studio closes. Where another program changed the
// file since the studio read it, nothing is written and the studio holds the file's settings: the user is told to
// make the change again. False when not written.
bool saveSettingsOrTell(ApplicationConfigController& settings, UIGraphicsAccesoryBuilder& uiBuilder);
