#pragma once
// How a popup pane (a picker a pane opened) keeps its sections inside another pane's state: three
// function objects reading, writing and checkpointing the object it lives in. An empty access means
// "the pane's own file". Copied by value. UI thread.

#include <functional>
#include <string>

#include <json/value.h>

namespace ui::docking {

struct PopupStateAccess {
    std::function<Json::Value()> load;
    std::function<bool(const Json::Value&)> save;
    std::function<bool()> checkpoint;

    bool usable() const { return load && save; }

    // The load function's object, else an empty object.
    static Json::Value loadObject(const PopupStateAccess& access);
    // The member `key` of the parent's object: read as it is, written back into the parent.
    static PopupStateAccess scoped(const PopupStateAccess& parent, const std::string& key);
};

}  // namespace ui::docking
