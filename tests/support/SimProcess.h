#pragma once
// Whether end-to-end tests can start qxsim (its path in the environment variable QXTOOL_SIM).

#include <QString>

// Why the tests cannot use qxsim here, or empty when they can.
QString SimUnavailable();

// The programs under test: qxsim, and qxcli built beside it.
QString SimProgram();
QString CliProgram();
