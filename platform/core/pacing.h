// How a program's emulated time keeps in step with real time on an interactive frontend: a
// machine setting, and what DOS's exec gives each program it starts.
#pragma once

namespace platform {

// How an interactive frontend keeps emulated time in step with real time while a program runs.
enum class Pacing {
  // Emulated time never runs more than a few milliseconds ahead of real time: every
  // measurement and every pause lasts its real time. For programs whose subject is time.
  kExact,
  // While the program computes, emulated time runs ahead freely, so the cost of its work
  // never turns into real waiting; at every wait the lead is forgiven and time goes on at the
  // real rate from where it stands, so that waits counted in ticks last their real time.
  kResponsive,
};

}  // namespace platform
