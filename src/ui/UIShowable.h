#pragma once

// Anything that has a toolkit widget. The widget travels untyped so that logic code never names a toolkit class;
// only toolkit-side code casts it. The object keeps owning the widget.
class UIShowable {
public:
    virtual ~UIShowable() = default;
    virtual void* getShowable() = 0;
};
