#include "link/operation.h"

namespace qal {

Operation::Operation(DeviceLink& link, QObject* parent) : QObject(parent), m_link(link) {}

Operation::~Operation() = default;

void Operation::setBusy(bool busy) {
    if (m_busy == busy) return;
    m_busy = busy;
    emit busyChanged(busy);
}

OperationOutcome Operation::finish(OperationOutcome outcome) {
    setBusy(false);
    m_outcome = outcome;
    emit finished(m_outcome);
    return m_outcome;
}

}  // namespace qal
