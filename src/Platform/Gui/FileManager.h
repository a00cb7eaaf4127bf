#pragma once

#include <QString>

namespace Platform {

// "Show in File Manager": asks the desktop's file manager
// (org.freedesktop.FileManager1.ShowItems) to show the item selected in its
// folder. The call does not block; when no file manager answers, the folder
// holding the item is opened instead.
class FileManager {
public:
    FileManager() = delete;
    static void showItem(const QString &path);
};

} // namespace Platform
