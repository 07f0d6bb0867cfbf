#pragma once
// The first run without a simulator: the installed program carries the data
// of the sample simulator and, when the Wine prefix holds neither Combat
// Flight Simulator 2 nor Flight Simulator 2002, offers to open the sample in
// place of only saying that Flight Simulator cannot be located.
#include <QString>

#include "platform/host_path.h"

class QWidget;

namespace wexo::ui {

// The sample's dataset folder of the installed program (the share folder
// beside its bin folder), or empty when it holds none: a program run from its
// build folder makes no offer.
QString InstalledSampleData();

// The folder the sample simulator is written to for this user: "sample" in
// the program's own data folder (QStandardPaths::AppDataLocation).
QString UserSamplePrefix();

// With a usable simulator in *prefix, or without `sampleData`, does nothing
// and gives true: the window then runs as ever. Otherwise asks whether to
// open the sample (a question, not an error box), unless an earlier run's
// user chose it ("StartOnSample" in the settings file). Taken: writes the
// sample from `sampleData` into UserSamplePrefix() unless an earlier run
// did, with a progress box and the busy cursor meanwhile, sets *prefix to
// it, remembers the choice and gives true. Refused, or the sample could not
// be written (after a box that says why): false, and the program ends.
bool OfferSampleWithoutSimulator(QWidget* owner, const QString& sampleData, WinePrefix* prefix);

}  // namespace wexo::ui
