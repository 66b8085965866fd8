// SPDX-License-Identifier: GPL-3.0-or-later
#include "firmware/mode_sync.h"

#include "link/device_link.h"

#include <array>

#include <QCoreApplication>

namespace qal {

namespace {

// The texts of this file in the language chosen (app/language.h).
struct ModeSyncText {
    Q_DECLARE_TR_FUNCTIONS(ModeSyncText)
};

}  // namespace

QCoro::Task<OperationOutcome> ModeSyncOperation::run() {
    // Reset first, so a run that ends early or gets no usable answer does not leave the previous
    // run's mode in mode().
    m_mode = DeviceMode::Unrecognised;
    DeviceLink& device = link();
    if (!device.CB_WLAN())
        co_return finish({false, device.OperationState(), modeText(m_mode), EndKind::NotConnected, {}});
    setBusy(true);
    static constexpr std::array<std::uint8_t, 1> kQuery{command::kModeQuery};
    const ExchangeResult answer = co_await exchange(kQuery);
    // The state alone is not enough: an exchange that ended as refused can also carry 90, and the
    // mode then stays unrecognised.
    if (answer.done() && answer.state == state::kFactoryImage)
        m_mode = DeviceMode::FactoryImage;
    else if (answer.done() && answer.state == state::kPocketSoftware)
        m_mode = DeviceMode::PocketSoftware;
    // Only these two ends write the link's result text before ending the exchange; after any other
    // failure it may still hold an older text, so the mode's text is used.
    const bool linkEnded = answer.kind == EndKind::Timeout || answer.kind == EndKind::ConnectionLost;
    OperationOutcome outcome{m_mode != DeviceMode::Unrecognised, answer.state,
                             m_mode == DeviceMode::Unrecognised && linkEnded ? device.ResultText() : modeText(m_mode),
                             answer.kind, answer.reason};
    co_return finish(outcome);
}

QCoro::Task<ExchangeResult> sendVersionQuery(DeviceLink& link) {
    ExchangeRule rule;
    // Waiting on the current state makes the exchange's initial state assignment change nothing.
    rule.waitValue = link.OperationState();
    // A version reply need not move the state, so without this the exchange would run into its
    // time-out.
    rule.endAfterPass = true;
    static constexpr std::array<std::uint8_t, 1> kQuery{command::kVersionQuery};
    co_return co_await link.exchange(kQuery, rule);
}

QString modeText(DeviceMode mode) {
    switch (mode) {
    case DeviceMode::FactoryImage: return ModeSyncText::tr("Factory Image active");
    case DeviceMode::PocketSoftware: return ModeSyncText::tr("Pocket Software active");
    case DeviceMode::Unrecognised: break;
    }
    return ModeSyncText::tr("Device mode not recognised!");
}

}  // namespace qal
