#pragma once

// A spot's trial colour: the solid a spot channel is to show, as a
// reflectance in the trial definitions file the renderer reads in place of
// the image's own spot definitions ("<name>Ex<.ext>" beside them), and the
// display colour a user picks for a spot, turned into that solid.
//
// Threads: the view's UI thread (LayerMaster.h); the files are the document's.

#include <array>
#include <string>

namespace orvane {

class qvlImg;

/// The definitions file the renderer reads in place of `definitions`.
std::string trialDefinitionsPath(const std::string& definitions);
/// Writes the spot's solid of that Lab (D50) into the trial file, made from
/// the trial file when there is one, else from the definitions. False when
/// nothing was written (the trial file is then as it was).
bool writeSpotTrialLab(const std::string& definitions, const std::string& spotName, int intent,
                       const std::array<float, 3>& lab);
/// Gives spot channel `index` of the image the solid that shows as this
/// display colour: the trial file written, the renderer told to read its
/// spots again and the document to set them up and read their colours back.
/// False for a channel that is not a spot or an image without definitions.
bool giveSpotDisplayColor(qvlImg& image, int index, float red, float green, float blue);

} // namespace orvane
