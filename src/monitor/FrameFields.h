#pragma once
// A recorded frame taken apart field by field, as packet analysers show it: where each field stands,
// what it is and what it says. The monitor's detail pane shows it for the frame a user selects.

#include "monitor/TrafficFrame.h"

#include <QString>
#include <vector>

namespace monitor {

struct Field {
    std::size_t offset = 0; // its first byte in the frame
    std::size_t length = 0;
    QString name; // "地址", "功能码", "位置12" ...
    QString text; // what it says: "1", "读测量值", "25.00", "未接线", "校验正确" ...
};

// Every byte of the frame in exactly one field, in order: the fields of its command as far as its bytes
// go, bytes no field explains as one field of their own, and the checksum where it stands.
std::vector<Field> Fields(const Frame& frame);

} // namespace monitor
