// What every companion program of the ledger shares, in one include: its
// command line in one style (options, --help, --version, --), its messages
// "PROGRAM: ...", its exit statuses and main, and the reading of a ledger
// that never changes, locks or touches it.
#pragma once

#include "companion/command_line.h"
#include "companion/companion_ledger.h"
#include "companion/companion_main.h"
#include "companion/companion_messages.h"
#include "companion/companion_result.h"
#include "companion/companion_status.h"
#include "companion/ledger_bytes.h"
