// SPDX-License-Identifier: GPL-3.0-or-later

#include "indicators/PrivacyService.h"

#include "common/OutsideText.h"
#include "platform/AudioOutput.h"
#include "platform/Cameras.h"
#include "platform/Workspace.h"

#include <QHash>

// Keeps two lists of program names, one for the microphone and one for the cameras, and signals
// only when a list differs from the one held. A change from either source leads to a full new
// reading, whose users named() matches to running applications by process id and namesOf() turns
// into display names. While watching is off, both readings give empty lists.
PrivacyService::PrivacyService(AudioOutput &audio, Cameras &cameras, Workspace *workspace,
                               QObject *parent)
    : QObject(parent), m_audio(audio), m_cameras(cameras), m_workspace(workspace)
{
    connect(&audio, &AudioOutput::recordingChanged, this, &PrivacyService::readMicrophone);
    connect(&cameras, &Cameras::changed, this, &PrivacyService::readCamera);
}

void PrivacyService::setWatching(bool on)
{
    if (on == m_watching)
        return;
    m_watching = on;
    m_audio.listenForRecording(on);
    m_cameras.watch(on);
    // Listening is set up first, then the present state is read, since programs may already be
    // recording. When switched off, the same two calls empty the lists and signal it.
    readMicrophone();
    readCamera();
}

QStringList PrivacyService::namesOf(const QList<DeviceUser> &users,
                                    const QHash<qint32, QString> &apps)
{
    QStringList names;
    for (const DeviceUser &user : users) {
        QString name = user.pid > 0 ? apps.value(user.pid) : QString();
        if (name.isEmpty())
            name = user.name;
        name = OutsideText::oneLine(name).trimmed();
        // An empty name is kept too, so a program that cannot be named still counts as using the
        // device; several such programs share one entry.
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

QStringList PrivacyService::named(const QList<DeviceUser> &users) const
{
    QHash<qint32, QString> apps;
    // Asked only when someone is there to name.
    if (m_workspace && !users.isEmpty()) {
        const auto running = m_workspace->runningApplications();
        for (auto it = running.cbegin(); it != running.cend(); ++it)
            apps.insert(it.key(), it.value().name);
    }
    return namesOf(users, apps);
}

void PrivacyService::readMicrophone()
{
    QStringList names;
    if (m_watching) {
        // A failed reading is no recording: the indicator never stays on by mistake.
        names = named(m_audio.recordingPrograms().value_or(QList<DeviceUser>{}));
    }
    if (names == m_microphone)
        return;
    m_microphone = names;
    emit microphoneChanged();
}

void PrivacyService::readCamera()
{
    const QStringList names = m_watching ? named(m_cameras.users()) : QStringList();
    if (names == m_camera)
        return;
    m_camera = names;
    emit cameraChanged();
}
