#pragma once

// The virtual sensor's part in a run: the table it replays, read again as
// each run starts, and the recording that fills such a table from a run of
// an instrument. "OV/devices.json" names both files under "virtualSensor":
// "readings" the table the virtual sensor answers from, "record" where a run
// with an instrument keeps every reading it takes, with the patch colour it
// asked for, in the order taken. Both are the same .CIE form, so a recording
// named as "readings" replays the run it recorded.
//
// The run's thread calls these. The recording is guarded: a reading on
// another thread waits while a write is in progress.

namespace orvane {

/// A run starts. A run that replays (its sensor is the virtual sensor)
/// reads the table again from "readings", so that a recording made since the
/// calibrator started replays without a restart; none named, the table is
/// empty. Every run replays from the table's first record. A run with an
/// instrument records to "record" when it names a file: the file is replaced
/// at once by a table of no rows. A file that cannot be written (no such
/// folder, no permission, a folder of that name) is a warning on the
/// "devices" channel and the run goes on unrecorded; a replaying run leaves
/// the file alone.
void startVirtualSensorRun(bool replays);

/// A reading the run took with its instrument (before any correction of
/// the run's own) for the colour the run asked for last: added to the
/// recording, whose file is replaced whole, so that a run that fails or is
/// cancelled leaves every reading it took. Nothing while no recording goes
/// on. A write that fails ends the recording with a warning; the file keeps
/// what was written before.
void recordInstrumentReading(const float xyz[3]);

/// The run has ended: later readings are not recorded.
void endVirtualSensorRun();

} // namespace orvane
