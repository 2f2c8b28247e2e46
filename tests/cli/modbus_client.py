#!/usr/bin/env python3
"""A MODBUS TCP client of somebody else's making (pymodbus) for the gateway's tests.

    modbus_client.py HOST PORT REQUEST...

REQUEST is read:UNIT:REGISTER:COUNT (holding registers), write:UNIT:REGISTER:VALUE,...
(write multiple registers) or poll:UNIT:REGISTER:COUNT:SECONDS (reads, one after the other, for
that long). One line per request: the registers read, "written", or "exception N" with the
exception code in decimal; for a poll "answers N, errors E, longest gap G ms", G the longest time
without an answer, from the start of the poll to the first and from each answer to the next.
Exit 2 when no connection can be made."""

import sys
import time

from pymodbus.client import ModbusTcpClient


def poll(client, unit, register, count, seconds):
    answers = errors = 0
    longest = 0.0
    start = last = time.monotonic()
    while last - start < seconds:
        try:
            response = client.read_holding_registers(register, count, slave=unit)
            failed = response.isError()
        except Exception:  # a timeout or a connection lost: no answer, counted
            failed = True
        now = time.monotonic()
        if failed:
            errors += 1
            continue
        answers += 1
        longest = max(longest, now - last)
        last = now
    longest = max(longest, time.monotonic() - last)
    return "answers %d, errors %d, longest gap %d ms" % (answers, errors, longest * 1000)


def ask(client, request):
    kind, unit, register, rest = request.split(":", 3)
    unit, register = int(unit), int(register)
    if kind == "poll":
        count, seconds = rest.split(":")
        return poll(client, unit, register, int(count), float(seconds))
    if kind == "read":
        response = client.read_holding_registers(register, int(rest), slave=unit)
    else:
        response = client.write_registers(register, [int(v) for v in rest.split(",")], slave=unit)
    if response.isError():
        return "exception %d" % response.exception_code
    return " ".join(str(r) for r in response.registers) if kind == "read" else "written"


def main(host, port, *requests):
    client = ModbusTcpClient(host, port=int(port), timeout=5, retries=0)
    if not client.connect():
        print("no connection to %s:%s" % (host, port))
        return 2
    for request in requests:
        print(ask(client, request), flush=True)
    client.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
