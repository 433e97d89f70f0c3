#pragma once

#include <QObject>

#include <memory>

class AppSettings;
class NotchState;
class QSettings;

// The composition root: owns the shared objects and the notch panel for the whole process.
class NotchController : public QObject
{
    Q_OBJECT

public:
    // `store` is the preferences store every persisted value goes to; it outlives the controller.
    explicit NotchController(QSettings &store, QObject *parent = nullptr);
    ~NotchController() override;

    NotchState &state() const { return *m_state; }
    AppSettings &settings() const { return *m_settings; }

    void start();
    // Stops the heartbeat for good; called when the application is about to quit.
    void stopPolling();

private:
    std::unique_ptr<NotchState> m_state;
    std::unique_ptr<AppSettings> m_settings;
};
