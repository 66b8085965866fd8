// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The receiver page's hold on the link (receiver_page.cpp), beside the controls that the main
// window holds: the grip-movement decoder stays attached for as long as the page is there.

#include "link/device_link.h"

#include <QObject>

namespace qal {

class ReceiverLinkState final : public QObject {
public:
    explicit ReceiverLinkState(QObject* parent) : QObject(parent) {}

    DecoderHandle gripDecoder;  // detaches the decoder when the page goes
};

}  // namespace qal
