#pragma once

#include <QUrl>

#include <memory>

// The desktop's own handling of files: opening one with its default application and showing
// one in the file manager. Neither waits for the desktop or reports a failure; only local file
// URLs are acted on.
class Workspace
{
public:
    virtual ~Workspace() = default;
    virtual void open(const QUrl &file) = 0;
    // Shows the file manager with `file` selected.
    virtual void reveal(const QUrl &file) = 0;
};

std::unique_ptr<Workspace> createSystemWorkspace();
