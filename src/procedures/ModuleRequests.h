#pragma once
// The procedures of one request each: searching, reading and changing the address, reading in the
// one attached sensor.

#include "procedures/Procedure.h"

#include <vector>

namespace procedures {

// One request; the answer, once it came.
class OneRequest : public Procedure {
public:
    std::optional<Step> next() const override;
    void take(const serial::Exchange& done) override;

    const std::optional<serial::Bytes>& answer() const { return m_answer; }

protected:
    explicit OneRequest(Step step);

private:
    Step m_step;
    bool m_asked = false;
    std::optional<serial::Bytes> m_answer;
};

class Search : public OneRequest {
public:
    Search(std::uint8_t address, std::uint8_t firstChannel, std::uint8_t channelCount);
    // The sensors found on each channel from the first; nothing without an answer.
    std::optional<std::vector<int>> result() const;

private:
    std::uint8_t m_channelCount;
};

class ReadAddress : public OneRequest {
public:
    ReadAddress();
    std::optional<int> result() const;
};

class ChangeAddress : public OneRequest {
public:
    ChangeAddress(std::uint8_t present, std::uint8_t newAddress);
    // The address the module answered from.
    std::optional<int> result() const;
    // Whether it is the new one.
    bool taken() const { return result() == m_newAddress; }

private:
    int m_newAddress;
};

class ReadIn : public OneRequest {
public:
    ReadIn(std::uint8_t address, std::uint8_t channel, std::uint8_t position);
    std::optional<serial::ReadInAnswer> result() const;
};

} // namespace procedures
