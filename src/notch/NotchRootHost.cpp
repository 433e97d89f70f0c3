// SPDX-License-Identifier: GPL-3.0-or-later

#include "notch/NotchRootHost.h"

#include "app/AppSettings.h"
#include "calendar/CalendarViewModel.h"
#include "indicators/CompactViewModel.h"
#include "media/MusicViewModel.h"
#include "monitor/MonitorViewModel.h"
#include "notch/ExpandedViewModel.h"
#include "notch/NotchBodyItem.h"
#include "notch/NotchRootModel.h"
#include "notch/NotchState.h"
#include "shelf/ClipboardViewModel.h"
#include "shelf/FileIconProvider.h"
#include "shelf/FilesViewModel.h"
#include "shelf/NotesViewModel.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

// Builds the QML notch view on an engine of its own and fits it to the given window. The
// constructor makes the view models from the shared services, passes the optional services on,
// then loads the root component and hands it the models as initial properties. When loading or
// creation fails, a warning is logged and the root stays null, while the models can still be used.
// State, settings, music, battery, HUD, clipboard, clock, reduced motion and tray are dereferenced
// here, so they must be set.
NotchRootHost::NotchRootHost(QQuickWindow &window, const SharedObjects &objects)
    : m_engine(std::make_unique<QQmlEngine>()),
      m_model(std::make_unique<NotchRootModel>(*objects.state, *objects.settings, objects.music,
                                               objects.battery, objects.hud, objects.tray)),
      m_expandedModel(std::make_unique<ExpandedViewModel>(
          *objects.state, *objects.settings, objects.music, objects.battery, objects.countdown)),
      m_musicModel(std::make_unique<MusicViewModel>(*objects.music, *objects.clock)),
      m_compactModel(std::make_unique<CompactViewModel>(*m_model, *objects.music, *objects.battery,
                                                        *objects.hud, *objects.settings,
                                                        *objects.reducedMotion)),
      m_clipboardModel(std::make_unique<ClipboardViewModel>(*objects.clipboard)),
      m_notesModel(objects.countdown && objects.note
                       ? std::make_unique<NotesViewModel>(*objects.countdown, *objects.note)
                       : nullptr),
      m_filesModel(std::make_unique<FilesViewModel>(*objects.tray, *objects.state,
                                                    objects.workspace, objects.deviceSharing)),
      m_monitorModel(objects.monitor ? std::make_unique<MonitorViewModel>(
                                           *objects.monitor, *objects.state, *objects.settings)
                                     : nullptr),
      m_calendarModel(objects.calendar ? std::make_unique<CalendarViewModel>(*objects.calendar,
                                                                             objects.workspace)
                                       : nullptr)
{
    // These setters run before the view exists, so its bindings start from complete models.
    m_model->setReducedMotion(objects.reducedMotion);
    m_model->setPrivacy(objects.privacy);
    m_expandedModel->setPrivacy(objects.privacy);
    m_model->setBluetooth(objects.bluetooth);
    m_compactModel->setBluetooth(objects.bluetooth);
    m_musicModel->setBluetooth(objects.bluetooth);
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    FileIcons::useInstalledThemeIfNone();
    // The engine takes ownership of the provider, so nothing here deletes it.
    m_engine->addImageProvider(QLatin1String(FileIconProvider::id), new FileIconProvider);
    QQmlComponent component(m_engine.get(),
                            QUrl(QStringLiteral("qrc:/Fenlo/notch/NotchRootView.qml")));
    // With the default mode a qrc component loads synchronously, so its errors can be read
    // straight away.
    if (!component.isReady()) {
        qWarning("The notch view could not be built: %s", qPrintable(component.errorString()));
        return;
    }
    // Initial properties are in place before the bindings are first evaluated. The notes, monitor
    // and calendar models may be null here, and QML then sees null.
    QObject *object = component.createWithInitialProperties({
        {QStringLiteral("notchState"), QVariant::fromValue(objects.state)},
        {QStringLiteral("settings"), QVariant::fromValue(objects.settings)},
        {QStringLiteral("model"), QVariant::fromValue(m_model.get())},
        {QStringLiteral("expandedModel"), QVariant::fromValue(m_expandedModel.get())},
        {QStringLiteral("musicModel"), QVariant::fromValue(m_musicModel.get())},
        {QStringLiteral("compactModel"), QVariant::fromValue(m_compactModel.get())},
        {QStringLiteral("clipboardModel"), QVariant::fromValue(m_clipboardModel.get())},
        {QStringLiteral("notesModel"), QVariant::fromValue(m_notesModel.get())},
        {QStringLiteral("filesModel"), QVariant::fromValue(m_filesModel.get())},
        {QStringLiteral("monitorModel"), QVariant::fromValue(m_monitorModel.get())},
        {QStringLiteral("calendarModel"), QVariant::fromValue(m_calendarModel.get())},
    });
    m_root = qobject_cast<QQuickItem *>(object);
    // One test covers both a failed creation and a root that is no QQuickItem; deleting a null
    // object does nothing.
    if (!m_root) {
        qWarning("The notch view could not be built: %s", qPrintable(component.errorString()));
        delete object;
        return;
    }
    // This sets only the visual parent, not the QObject owner, which is why the destructor deletes
    // the root.
    m_root->setParentItem(window.contentItem());
    m_root->setSize(window.size());
    // With the root as context object, Qt drops both connections when it is destroyed, so the
    // lambdas never run on a deleted item.
    QObject::connect(&window, &QWindow::widthChanged, m_root,
                     [this](int w) { m_root->setWidth(w); });
    QObject::connect(&window, &QWindow::heightChanged, m_root,
                     [this](int h) { m_root->setHeight(h); });
}

NotchRootHost::~NotchRootHost()
{
    // The view goes before the models its bindings read. The members follow in reverse order, the
    // engine last because it is declared first.
    delete m_root;
}

void NotchRootHost::collectGarbage()
{
    // Collecting first lets dead objects release their component types, which the trim can then
    // drop from the cache.
    m_engine->collectGarbage();
    m_engine->trimComponentCache();
}

NotchBodyItem *NotchRootHost::body() const
{
    // The search goes through the root's whole object tree; the result is null without a root or a
    // match.
    return m_root ? m_root->findChild<NotchBodyItem *>() : nullptr;
}
