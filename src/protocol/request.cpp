/*
 * Sends one catalogued command and wraps the reply. The request is checked against the command
 * catalogue, written into the link's transmit buffer from byte 5 and exchanged. The reply's data
 * is then copied into a fixed-size Reply whose byte access is range-checked.
 */
#include "protocol/request.h"

#include "base/error.h"
#include "protocol/command_catalogue.h"

#include <algorithm>

namespace orvital {

Reply::Reply(Verdict verdict, std::span<const std::uint8_t> data)
    : verdict_(verdict), size_(int(std::min(data.size(), bytes_.size()))) {
    std::copy_n(data.begin(), size_, bytes_.begin());
}

std::uint8_t Reply::operator[](int i) const {
    if (i < 0 || i >= size_)
        throw rangeCheckError();
    return bytes_[std::size_t(i)];
}

Reply request(MeterLink& link, std::uint8_t command, std::span<const std::uint8_t> data) {
    const CommandInfo* info = commandInfo(command);
    if (info == nullptr || info->use == CommandUse::Known ||
        info->requestLength != FirstDataByte + int(data.size()))
        throw rangeCheckError();
    link.beginRequest(command);
    int at = FirstDataByte;
    for (const std::uint8_t byte : data)
        link.TxBuf[at++] = byte;
    link.TxCount = at;
    link.IssueCommand();
    // Reply length less the five header bytes and the two CRC bytes: a replyLength of 10 gives 3
    // data bytes. Never below zero.
    const int replyData = info->replyLength - FirstDataByte - 2;
    return Reply(link.lastVerdict(),
                 std::span<const std::uint8_t>(link.RxBuf.data() + FirstDataByte,
                                               std::size_t(std::max(replyData, 0))));
}

Reply request(MeterLink& link, std::uint8_t command, std::initializer_list<std::uint8_t> data) {
    return request(link, command, std::span<const std::uint8_t>(data.begin(), data.size()));
}

} // namespace orvital
