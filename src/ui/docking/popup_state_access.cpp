/*
 * Nests one state access in another: each level loads its parent's object, reads or replaces one
 * member, and saves the whole object back, so sibling members survive.
 */
#include "ui/docking/popup_state_access.h"

namespace ui::docking {

Json::Value PopupStateAccess::loadObject(const PopupStateAccess& access) {
    Json::Value v = access.load ? access.load() : Json::Value();
    return v.isObject() ? v : Json::Value(Json::objectValue);
}

PopupStateAccess PopupStateAccess::scoped(const PopupStateAccess& parent, const std::string& key) {
    PopupStateAccess out;
    // A missing member reads as null, which loadObject turns into an empty object one level down.
    out.load = [parent, key] { return loadObject(parent)[key]; };
    out.save = [parent, key](const Json::Value& value) {
        Json::Value object = loadObject(parent);
        object[key] = value;
        return parent.save && object.isObject() ? parent.save(object) : false;
    };
    // Without a checkpoint function there is nothing to do, which counts as success.
    out.checkpoint = [parent] { return parent.checkpoint ? parent.checkpoint() : true; };
    return out;
}

}  // namespace ui::docking
