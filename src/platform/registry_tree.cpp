/*
 * Searches and edits the in-memory registry by walking nested vectors one name at a time. The
 * pointers and references handed out lead into those vectors, so adding or erasing entries can
 * invalidate them.
 */
#include "platform/registry_tree.h"

#include "platform/sjis.h"

#include <algorithm>
#include <utility>

namespace korva {

std::vector<std::string> SplitKeyPath(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Runs one step past the last byte so that the final name is closed as well:
    // "\Software\\Vorda" gives Software and Vorda.
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && IsSjisLead(static_cast<std::uint8_t>(path[i]))) {
            // Steps over the second byte, which may be 0x5C, the same code as a backslash, without
            // being a separator.
            ++i;
            continue;
        }
        if (i >= path.size() || path[i] == '\\') {
            std::size_t end = std::min(i, path.size());
            if (end > start)
                parts.emplace_back(path.substr(start, end - start));
            start = i + 1;
        }
    }
    return parts;
}

RegistryKey* FindSubkey(RegistryKey& key, std::string_view name) {
    for (RegistryKey& sub : key.subkeys)
        if (SjisEqualNoCase(sub.name, name))
            return &sub;
    return nullptr;
}

RegistryValue* FindValue(RegistryKey& key, std::string_view name) {
    for (RegistryValue& value : key.values)
        if (SjisEqualNoCase(value.name, name))
            return &value;
    return nullptr;
}

RegistryRoot* FindRoot(RegistryTree& tree, std::uint32_t handle) {
    for (RegistryRoot& root : tree)
        if (root.handle == handle)
            return &root;
    return nullptr;
}

RegistryKey* FindKey(RegistryTree& tree, std::uint32_t handle,
                     const std::vector<std::string>& path) {
    RegistryRoot* root = FindRoot(tree, handle);
    if (root == nullptr)
        return nullptr;
    // With an empty path the loop does not run and the root's own key is returned.
    RegistryKey* key = &root->key;
    for (const std::string& name : path) {
        key = FindSubkey(*key, name);
        if (key == nullptr)
            return nullptr;
    }
    return key;
}

// `created` is only ever set to true, so the caller must start it at false. Adding a missing root
// does not set it.
RegistryKey& MakeKey(RegistryTree& tree, std::uint32_t handle, const std::vector<std::string>& path,
                     bool& created) {
    RegistryRoot* root = FindRoot(tree, handle);
    if (root == nullptr) {
        tree.push_back(RegistryRoot{handle, RegistryKey{}});
        root = &tree.back();
    }
    RegistryKey* key = &root->key;
    for (const std::string& name : path) {
        RegistryKey* sub = FindSubkey(*key, name);
        if (sub == nullptr) {
            // Growing this list moves the subkeys but not `key` itself, which lives in its
            // parent's list, so both pointers stay usable.
            key->subkeys.push_back(RegistryKey{name, {}, {}});
            sub = &key->subkeys.back();
            created = true;
        }
        key = sub;
    }
    return *key;
}

void PutValue(RegistryKey& key, std::string_view name, std::uint32_t type,
              std::vector<std::uint8_t> data) {
    if (RegistryValue* old = FindValue(key, name)) {
        old->type = type;
        old->data = std::move(data);
        return;
    }
    key.values.push_back(RegistryValue{std::string(name), type, std::move(data)});
}

} // namespace korva
