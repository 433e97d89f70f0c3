// SPDX-License-Identifier: GPL-3.0-or-later

#include "notch/NotchRootModel.h"

#include "app/AppSettings.h"
#include "common/SerialQueue.h"
#include "indicators/BatteryService.h"
#include "indicators/BluetoothService.h"
#include "indicators/HUDService.h"
#include "indicators/PrivacyService.h"
#include "media/MusicService.h"
#include "notch/NotchShape.h"
#include "notch/NotchState.h"
#include "platform/ReducedMotion.h"
#include "shelf/FileTray.h"

namespace RootViewRules {

// Decides what the collapsed notch shows and how large the black body is, and takes in dropped
// files. The free functions in RootViewRules are pure: the model gathers its inputs from the
// services, the settings and the notch state on each read and caches no result. Changes in those
// sources are funnelled into the single changed signal, on which the views read the properties
// again. Drops take a separate path, through a background queue and back to the model's own thread
// before the tray is touched.
CompactActivity activity(const ActivityInputs &in)
{
    if (in.hidden)
        return CompactActivity::none;
    // An empty optional equals no kind, so without a HUD both comparisons fail. With volume
    // showing over a playing track the answer is volume, and media returns once the kind is
    // cleared.
    if (in.hudKind == HUDKind::volume)
        return CompactActivity::volume;
    if (in.hudKind == HUDKind::brightness)
        return CompactActivity::brightness;
    // A raised notice that the settings disallow falls through, so a lower activity can still
    // show.
    if (in.chargeNoticeAllowed && in.chargeNoticeRaised)
        return CompactActivity::charging;
    if (in.bluetoothNotice)
        return CompactActivity::bluetooth;
    if (in.microphoneInUse || in.cameraInUse)
        return CompactActivity::privacy;
    if (in.mediaIndicatorAllowed && in.trackPlaying)
        return CompactActivity::media;
    return CompactActivity::none;
}

double slotWidth(CompactActivity activity)
{
    // The usual slot is 104 / 2 = 52 wide.
    return activity == CompactActivity::bluetooth ? 130 : indicatorExtraWidth / 2;
}

QSizeF currentSize(bool expanded, const QSizeF &notchSize, CompactActivity activity)
{
    // An open panel ignores the activity: a notch 32 high gives 660 by 32 + 190 = 222.
    if (expanded)
        return {NotchState::fullWidth, notchSize.height() + NotchState::bodyHeight};
    // Both sides widen equally, which keeps the notch centred. A notch 190 wide becomes 190 + 2 *
    // 52 = 294 for media and 190 + 2 * 130 = 450 for Bluetooth.
    const double extra = activity == CompactActivity::none ? 0 : 2 * slotWidth(activity);
    return {notchSize.width() + extra, notchSize.height()};
}

} // namespace RootViewRules

NotchRootModel::NotchRootModel(NotchState &state, AppSettings &settings, MusicService *music,
                               BatteryService *battery, HUDService *hud, FileTray *tray,
                               QObject *parent)
    : QObject(parent), m_state(state), m_settings(settings), m_music(music), m_battery(battery),
      m_hud(hud), m_tray(tray)
{
    // Each service may be null and is then left unconnected; the state and the settings are
    // references and always present.
    if (battery)
        connect(battery, &BatteryService::showChargeNoticeChanged, this, &NotchRootModel::changed);
    if (hud)
        connect(hud, &HUDService::kindChanged, this, &NotchRootModel::changed);
    if (music)
        connect(music, &MusicService::trackChanged, this, &NotchRootModel::changed);
    connect(&state, &NotchState::expandedChanged, this, &NotchRootModel::changed);
    connect(&state, &NotchState::notchSizeChanged, this, &NotchRootModel::changed);
    connect(&state, &NotchState::hiddenChanged, this, &NotchRootModel::changed);
    connect(&settings, &AppSettings::showChargeNoticeChanged, this, &NotchRootModel::changed);
    connect(&settings, &AppSettings::showMediaIndicatorChanged, this, &NotchRootModel::changed);
}

// The queue is drained before the members go, so `this` is alive when a job posts back; a
// drop still on its way then is dropped by Qt.
NotchRootModel::~NotchRootModel() = default;

void NotchRootModel::setPrivacy(PrivacyService *privacy)
{
    if (privacy == m_privacy)
        return;
    // The null signal and slot match every connection from the old service to this model, so it
    // can no longer trigger updates.
    if (m_privacy)
        disconnect(m_privacy, nullptr, this, nullptr);
    m_privacy = privacy;
    if (privacy) {
        connect(privacy, &PrivacyService::microphoneChanged, this, &NotchRootModel::changed);
        connect(privacy, &PrivacyService::cameraChanged, this, &NotchRootModel::changed);
    }
    // Sent for a null service too, so that an indicator of the old one disappears.
    emit changed();
}

void NotchRootModel::setBluetooth(BluetoothService *bluetooth)
{
    if (bluetooth == m_bluetooth)
        return;
    if (m_bluetooth)
        disconnect(m_bluetooth, nullptr, this, nullptr);
    m_bluetooth = bluetooth;
    // Only the notice is watched here, as it is the one Bluetooth value the activity depends on.
    if (bluetooth)
        connect(bluetooth, &BluetoothService::noticeChanged, this, &NotchRootModel::changed);
    emit changed();
}

bool NotchRootModel::microphoneInUse() const
{
    return m_privacy && m_privacy->microphoneInUse();
}

bool NotchRootModel::cameraInUse() const
{
    return m_privacy && m_privacy->cameraInUse();
}

ActivityInputs NotchRootModel::activityInputs() const
{
    ActivityInputs in;
    if (m_hud)
        in.hudKind = m_hud->kind();
    in.chargeNoticeRaised = m_battery && m_battery->showChargeNotice();
    in.chargeNoticeAllowed = m_settings.showChargeNotice();
    in.mediaIndicatorAllowed = m_settings.showMediaIndicator();
    // The track itself may be absent, so it is tested before its playing flag is read.
    in.trackPlaying = m_music && m_music->track() && m_music->track()->isPlaying;
    in.hidden = m_state.hidden();
    in.microphoneInUse = microphoneInUse();
    in.cameraInUse = cameraInUse();
    // The user's setting is folded into this flag, unlike the charge and media ones, which pass
    // theirs separately to the rule.
    in.bluetoothNotice = m_bluetooth && m_bluetooth->notice() && m_settings.showBluetooth();
    return in;
}

CompactActivity NotchRootModel::activity() const
{
    return RootViewRules::activity(activityInputs());
}

QString NotchRootModel::activityName() const
{
    switch (activity()) {
    case CompactActivity::none:
        return QStringLiteral("none");
    case CompactActivity::charging:
        return QStringLiteral("charging");
    case CompactActivity::bluetooth:
        return QStringLiteral("bluetooth");
    case CompactActivity::privacy:
        return QStringLiteral("privacy");
    case CompactActivity::media:
        return QStringLiteral("media");
    case CompactActivity::volume:
        return QStringLiteral("volume");
    case CompactActivity::brightness:
        return QStringLiteral("brightness");
    }
    // Reached only by a value outside the enumerators. Without a default case the compiler can
    // warn when a new activity has no name here.
    return QStringLiteral("none");
}

QSizeF NotchRootModel::currentSize() const
{
    return RootViewRules::currentSize(m_state.expanded(), m_state.notchSize(), activity());
}

double NotchRootModel::cornerRadius() const
{
    return m_state.expanded() ? NotchShape::openRadius : NotchShape::collapsedRadius;
}

bool NotchRootModel::expanded() const
{
    return m_state.expanded();
}

bool NotchRootModel::hidden() const
{
    return m_state.hidden();
}

int NotchRootModel::hideMilliseconds() const
{
    // Without a motion object the fade takes the full 200 ms.
    return m_motion && m_motion->reduceMotion() ? 0 : 200;
}

void NotchRootModel::setReducedMotion(ReducedMotion *motion)
{
    // There is no early return for the same object: the old connection is removed first, so
    // setting it twice does not connect it twice.
    if (m_motion)
        disconnect(m_motion, nullptr, this, nullptr);
    m_motion = motion;
    if (motion)
        connect(motion, &ReducedMotion::changed, this, &NotchRootModel::changed);
    emit changed();
}

bool NotchRootModel::acceptsDrop(const QList<QUrl> &urls) const
{
    // A drag that carries no file at all (a browser link) is refused; one that carries files
    // among other things is taken, and the rest ignored on the drop.
    for (const QUrl &url : urls) {
        // One local path is enough, so the loop stops at the first; an empty list is refused.
        if (FilePaths::localPath(url))
            return true;
    }
    return false;
}

void NotchRootModel::dropFiles(const QList<QUrl> &urls)
{
    m_state.setTab(FenloTab::files);
    // Working out the files of a drop of thousands takes longer than a frame.
    if (!m_drops)
        m_drops = std::make_unique<SerialQueue>("fenlo.drops");
    // The job works on its own copy of the URLs and uses the model only as the target for posting
    // back.
    m_drops->async([this, urls] {
        const QList<FilePaths::LocalFile> files = FilePaths::localFiles(urls);
        // The queued call runs shelve on the thread the model lives in, so the tray is not changed
        // from the worker.
        QMetaObject::invokeMethod(
            this, [this, files] { shelve(files); }, Qt::QueuedConnection);
    });
}

void NotchRootModel::shelve(const QList<FilePaths::LocalFile> &files)
{
    // The tray is filled before the signal goes out, so listeners find the files there. Without a
    // tray, or with no local files, the signal is still sent.
    if (m_tray)
        m_tray->add(files);
    QList<QUrl> urls;
    urls.reserve(files.size());
    for (const FilePaths::LocalFile &file : files)
        urls.append(file.url);
    emit filesDropped(urls);
}

void NotchRootModel::setPanelMenu(MenuModel *menu)
{
    if (menu == m_panelMenu)
        return;
    // The pointer is stored without taking ownership; null means no menu is open in the panel.
    m_panelMenu = menu;
    emit panelMenuChanged();
}
