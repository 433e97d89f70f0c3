// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/DeviceUser.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class AudioOutput;
class Cameras;
class Workspace;

// Which programs record from a microphone or use a camera right now. It watches only while
// asked to; the sound server and the camera nodes tell it of every change, so it never polls.
class PrivacyService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the notch controller")

public:
    // `workspace` names programs after their application, as the monitor tab does; may be
    // absent.
    PrivacyService(AudioOutput &audio, Cameras &cameras, Workspace *workspace = nullptr,
                   QObject *parent = nullptr);

    void setWatching(bool on);
    bool isWatching() const { return m_watching; }

    bool microphoneInUse() const { return !m_microphone.isEmpty(); }
    bool cameraInUse() const { return !m_camera.isEmpty(); }
    // Each program once, by its application's name, else by what it calls itself or its process
    // name; an empty name is a program that could not be named.
    QStringList microphoneUsers() const { return m_microphone; }
    QStringList cameraUsers() const { return m_camera; }

    // The names to show for `users`, in their order, each once.
    static QStringList namesOf(const QList<DeviceUser> &users, const QHash<qint32, QString> &apps);

signals:
    void microphoneChanged();
    void cameraChanged();

private:
    void readMicrophone();
    void readCamera();
    QStringList named(const QList<DeviceUser> &users) const;

    AudioOutput &m_audio;
    Cameras &m_cameras;
    Workspace *m_workspace;
    bool m_watching = false;
    QStringList m_microphone;
    QStringList m_camera;
};
