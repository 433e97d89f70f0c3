#include "notch/NotchController.h"

#include "app/AppSettings.h"
#include "notch/NotchState.h"

NotchController::NotchController(QSettings &store, QObject *parent)
    : QObject(parent), m_state(std::make_unique<NotchState>()),
      m_settings(std::make_unique<AppSettings>(store))
{
}

NotchController::~NotchController() = default;

void NotchController::start() {}

void NotchController::stopPolling() {}
