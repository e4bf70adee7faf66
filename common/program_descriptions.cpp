/*
 * Holds the help texts of the three programs as constants, filled by position: name, argument
 * summary, description, options. The header's extern declarations give these constants external
 * linkage; without the include they would be private to this unit.
 */
#include "common/program_descriptions.h"

namespace kaliven {

// Adjacent literals are joined as they stand, so each text line needs its own \n. The nested
// brackets say that --at and --json belong to --plan, which the options text repeats; change both
// together.
const ProgramInfo kEngineProgram{
    "kaliven",
    "[--plan [--at \"YYYY-MM-DD HH:MM\"] [--json] | --help | --version]",
    "Rotates the display screens of a bulletin board system: for every destination\n"
    "screen of the rotation sets in KALIVEN.DAT it copies the screen that is due,\n"
    "never over a screen that a caller has open. Run it without arguments on every\n"
    "node (MORVNODE=n), in the directory that holds KALIVEN.DAT and KALIVEN.CFG.\n",
    "  --plan     show what a run would copy now and why each other set would not;\n"
    "             nothing is copied or written\n"
    "  --at \"YYYY-MM-DD HH:MM\"\n"
    "             with --plan: at that moment instead of now\n"
    "  --json     with --plan: as JSON, for scripts\n",
};

const ProgramInfo kEditorProgram{
    "morvdata",
    "[--help | --version]",
    "Defines the rotation sets of a bulletin board system's screens in a full-screen\n"
    "editor: destination, source screens, schedule, priority and order. Run it\n"
    "without arguments in the directory that holds (or is to hold) KALIVEN.DAT and\n"
    "KALIVEN.CFG.\n",
    "",
};

const ProgramInfo kPackProgram{
    "prundex",
    "[--help | --version]",
    "Packs the rotation database in the current directory: rebuilds KALIVEN.DAT and\n"
    "KALIVEN.IX from the data file, dropping the slots of deleted sets. Run it\n"
    "without arguments while no engine and no editor is running.\n",
    "",
};

}  // namespace kaliven
