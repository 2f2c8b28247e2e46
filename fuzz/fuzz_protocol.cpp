// The answer checks and decoders of link/Protocol over any received bytes, against the answer shape
// of each request: the first input bytes choose the request, the rest is what arrived.

#include "FuzzRequest.h"
#include "measure/Decoding.h"

#include <cstdlib>

namespace {

// What the window and the companion do with an answer the checks passed.
void Decode(Kind kind, const serial::Request& request, std::span<const std::uint8_t> answer)
{
    const std::uint8_t count = request.frame[5];
    switch (kind) {
    case Measurement:
        measure::DecodeValues(answer, count);
        for (std::size_t k = 0; k < count; ++k)
            serial::RegisterAt(answer, k);
        break;
    case ReadSerials:
        for (std::size_t k = 0; k < count; ++k)
            serial::SerialAt(answer, 3 + 8 * k);
        break;
    case ReadIn: serial::SerialAt(answer, 3); break;
    case WriteSerial: {
        serial::SerialNumber sent{};
        std::copy_n(request.frame.begin() + 5, sent.size(), sent.begin());
        serial::JudgeWrite(answer, request.frame[4], sent);
        serial::WrittenPosition(answer);
        break;
    }
    default: break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzBytes in(data, size);
    const Kind kind = Kind(in.byte() % KindCount);
    const serial::Request request = RequestOf(kind, in);
    const auto received = in.rest();

    const serial::AnswerSearch found = serial::FindAnswer(request.answer, received);
    if (found.kind != serial::AnswerSearch::Kind::Waiting && found.offset + found.length > received.size())
        std::abort(); // an answer beyond what arrived
    // What the search takes for the answer, the check of the whole must take for it too.
    if (found.kind == serial::AnswerSearch::Kind::Answer
        && serial::CheckAnswer(request.answer, received.subspan(found.offset, found.length)))
        std::abort();
    serial::DiagnoseAnswer(request.answer, received);
    if (!serial::CheckAnswer(request.answer, received))
        Decode(kind, request, received);
    measure::DecodeValues(received, request.frame[5]);
    return 0;
}
