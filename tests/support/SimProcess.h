#pragma once
// Whether end-to-end tests can start qxsim (its path in the environment variable QXTOOL_SIM).

#include <QString>

// How a test reaches the simulated module: a pseudo-terminal (POSIX systems only) or TCP.
enum class SimLine { PseudoTerminal, Tcp };

// Why the tests cannot use qxsim on such a line here, or empty when they can.
QString SimUnavailable(SimLine line = SimLine::PseudoTerminal);

// The programs under test: qxsim, and qxcli built beside it (their files, with .exe on Windows).
QString SimProgram();
QString CliProgram();
