// The fleet monitor's spool read back after a crash, then worked as the monitor works it while the
// broker comes and goes: messages handed out, put back, released, rewound after a lost connection,
// new ones appended to a spool small enough to fill, and the monitor restarted.
// Input: the bound's size, a run of operations, then the spool file's bytes.

#include "FuzzBytes.h"
#include "InputFile.h"
#include "fleet/Spool.h"

#include <cstdio>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <utility>

namespace {

// Says which promise broke, for whoever reads the finding.
void Check(bool holds, int line = __builtin_LINE())
{
    if (holds)
        return;
    std::fprintf(stderr, "fuzz_spool: the check on line %d does not hold\n", line);
    std::abort();
}

void CheckEntry(const fleet::Spool::Entry& entry)
{
    Check(!entry.message.topic.isEmpty() && !entry.message.topic.contains('\n') && !entry.message.payload.contains('\n')
          && entry.end > entry.start);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzBytes in(data, size);
    const qint64 maxBytes = 256 + 16 * qint64(in.byte());
    const auto operations = in.chunk();
    const auto contents = in.rest();
    const InputFile file(contents.data(), contents.size(), QStringLiteral("spool"));

    auto spool = std::make_unique<fleet::Spool>(file.path(), maxBytes);
    QString error;
    if (!spool->open(&error))
        return 0;
    // Handed out and not yet released, oldest first: the monitor releases them in this order.
    std::deque<fleet::Spool::Entry> handed;
    bool justHanded = false; // only the last next() can be put back
    for (const std::uint8_t op : operations) {
        const bool handedBefore = std::exchange(justHanded, false);
        switch (op % 6) {
        case 0:
            if (const auto entry = spool->next()) {
                CheckEntry(*entry);
                handed.push_back(*entry);
                justHanded = true;
            }
            break;
        case 1:
            if (handedBefore) {
                spool->putBack(handed.back());
                handed.pop_back();
            }
            break;
        case 2:
            if (!handed.empty()) {
                spool->release(handed.front());
                handed.pop_front();
            }
            break;
        case 3:
            spool->rewind();
            handed.clear();
            break;
        case 4: {
            const fleet::Message message{"qx/fuzz/1/1", "{\"n\":\"" + QByteArray(op / 6, 'x') + "\"}", false};
            if (spool->append(message, &error))
                Check(spool->fileBytes() <= maxBytes);
            break;
        }
        default:
            spool->close();
            spool = std::make_unique<fleet::Spool>(file.path(), maxBytes);
            Check(spool->open(&error));
            handed.clear();
            break;
        }
        Check(spool->count() >= 0 && spool->isEmpty() == (spool->count() == 0));
    }
    spool->rewind();
    while (const auto entry = spool->next()) {
        CheckEntry(*entry);
        spool->release(*entry);
    }
    Check(spool->isEmpty() && spool->count() == 0);
    spool->close();
    return 0;
}
