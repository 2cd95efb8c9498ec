// Helpers of the graphics tests: the peer-made fixtures, loading images from
// files or bytes, turning a decoded image back into a P6 file, and catching
// error reports.
#pragma once

#include <string>
#include <vector>

#include "graphics/img.h"

// Path of a fixture made by mkfixtures.sh in the build tree.
std::string IMGTESTfixture(const std::string &name);
// True when the fixture exists; a missing one (its peer tool was not installed)
// fails the test that asks.
bool IMGTESThave(const std::string &name);
// The image of a file (NULL when IMGread refuses it or the file cannot be opened).
ImageBuffer *IMGTESTload(const std::string &path, int rowMode = 1);
// The image of bytes written to a scratch file.
ImageBuffer *IMGTESTloadBytes(const std::string &bytes, int rowMode = 1);
// The image as a P6 file of maximum value 255, rows top first, colours from the
// colour map (or the display bitmap's colour table for BMP files).
std::string IMGTESTtoPpm(const ImageBuffer *image);
// A whole file's bytes.
std::string IMGTESTread(const std::string &path);

// Catches the error reports made while it lives.
struct ImgErrors {
    std::vector<int> numbers;
    std::vector<std::string> texts;
    ImgErrors();
    ~ImgErrors();
    bool has(int number) const;
    bool hasText(const std::string &part) const;
};

// Decodes each fixture that exists in each row mode and expects its reference
// (NAME.ref.ppm) byte for byte and no error report; the number of fixtures found.
int IMGTESTcheckPeers(const std::vector<std::string> &names, const std::vector<int> &modes);

// Expects each fixture's bytes handed over in memory (IMGreadMapped) to give
// the same record as the stream alone: whole, cut to 2/3 and to 1/3, in row
// modes 1, 0 and 3.
void IMGTESTexpectSameInMemory(const std::vector<std::string> &names);

// Expects the bytes to be refused as a kind of file the readers do not take:
// NULL, one report only, IMG_ERR_UNSUPPORTED, and its text (from the sample
// locale's ERRORS.TXT) containing `reason` ("TIFF image uses FillOrder 2").
void IMGTESTexpectUnsupported(const std::string &bytes, const std::string &reason, const std::string &what);
