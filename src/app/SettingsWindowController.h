// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QMargins>
#include <QtGlobal>

#include <memory>

class AppSettings;
class LoginItem;
class QQmlEngine;
class QQuickWindow;
class SettingsViewModel;

// Owns the settings window, created on first use and kept (hidden when closed) for the life
// of the process. Its QML engine, and with it Qt Quick Controls, is loaded only then: a Fenlo
// whose settings are never opened does not carry them.
class SettingsWindowController
{
public:
    explicit SettingsWindowController(LoginItem &loginItem);
    ~SettingsWindowController();

    // Creates the window the first time; brings it to the front with the keyboard every time.
    // `clockMovable`: the desktop's top bar has a clock under the notch that Fenlo can move.
    // `fullScreenKnown`: the desktop tells when the active window is full screen.
    void show(AppSettings &settings, bool clockMovable = false, bool fullScreenKnown = false);
    // None before the first show, or when the window could not be built.
    QQuickWindow *window() const { return m_window.get(); }
    SettingsViewModel *model() const { return m_model.get(); }

    // The window's height for a form of `formHeight` on a screen whose free area, less the
    // window's frame, is `availableHeight` high (0 when unknown): the whole form where it fits,
    // else as high as the screen allows, the form then scrolling.
    static int heightFor(qreal formHeight, int availableHeight);

private:
    void fitToForm();

    LoginItem &m_loginItem;
    std::unique_ptr<SettingsViewModel> m_model;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    // The window manager's frame when the window was last fitted to its form.
    QMargins m_fittedFrame;
};
