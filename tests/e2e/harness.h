// End-to-end harness: runs the real programs in pseudo-terminals and reads
// their screens through libvterm, an emulator independent of the program's
// own screen model.
//
//   e2e::GameDir dir;                              // temporary game directory
//   dir.WriteConfig(e2e::DefaultConfig(dir));      // ZAVKENO.CFG, 12 lines CR LF
//   e2e::RunOptions o;
//   o.args = {"ZAVKENO.CFG", "/L"};
//   o.cwd = dir.path;
//   e2e::Program p(e2e::ZavkenoPath(), o);
//   ASSERT_TRUE(p.WaitSysop("Please enter your name:"));
//   p.TypeSysop("Jo Caller\r");
//   ...
//   ASSERT_TRUE(p.ExitsWith(0));
//   EXPECT_TRUE(p.NoProcessLeft());
//
// Its parts: the terminals (screen.h), the program in its pseudo-terminals
// with libfaketime's clock (program.h), the game directory and its files
// (gamedir.h); games.h starts whole games on them and drives a visit.
#pragma once

#include "tests/e2e/gamedir.h"
#include "tests/e2e/program.h"
#include "tests/e2e/screen.h"
