#!/usr/bin/env python3
"""A MODBUS TCP client of somebody else's making (pymodbus) for the gateway's tests.

    modbus_client.py HOST PORT REQUEST...

REQUEST is read:UNIT:REGISTER:COUNT (holding registers) or write:UNIT:REGISTER:VALUE,...
(write multiple registers). One line per request: the registers read, "written", or
"exception N" with the exception code in decimal. Exit 2 when no connection can be made."""

import sys

from pymodbus.client import ModbusTcpClient


def ask(client, request):
    kind, unit, register, rest = request.split(":")
    unit, register = int(unit), int(register)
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
