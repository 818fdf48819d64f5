#pragma once

// What the welcome tab's buttons call.
class WelcomeTabControllerBase {
public:
    virtual ~WelcomeTabControllerBase() = default;
    virtual void ClickImportButton() = 0;
    virtual void ClickCreateButton() = 0;
};
