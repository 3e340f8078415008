/*
 * Lists the registry values to write and the trees to delete as plain data; both lists draw on
 * classKey and handlerKeys, so removal covers what registration created.
 */
#include "shell/core/registration_plan.h"

namespace quorvane {

namespace {

const std::u16string handlerName = u"\\shellex\\ContextMenuHandlers\\Quorvane";

std::u16string classKey()
{
    return u"Software\\Classes\\CLSID\\" + std::u16string(shellClassIdText);
}

std::vector<std::u16string> handlerKeys()
{
    // In order: files of any type, folders, and the empty area inside an open folder.
    return {u"Software\\Classes\\*" + handlerName, u"Software\\Classes\\Directory" + handlerName,
            u"Software\\Classes\\Directory\\Background" + handlerName};
}

} // namespace

std::vector<RegistryEntry> registrationEntries(std::u16string_view modulePath)
{
    const std::u16string server = classKey() + u"\\InProcServer32";
    std::vector<RegistryEntry> entries = {{server, u"", std::u16string(modulePath)},
                                          {server, u"ThreadingModel", u"Apartment"}};
    for (const std::u16string &key : handlerKeys())
        entries.push_back({key, u"", shellClassIdText});
    return entries;
}

std::vector<std::u16string> registrationTrees()
{
    // The class key is listed rather than its InProcServer32 subkey, because deleting the tree
    // takes the subkey with it.
    std::vector<std::u16string> trees = {classKey()};
    for (const std::u16string &key : handlerKeys())
        trees.push_back(key);
    return trees;
}

} // namespace quorvane
