// CALS type 1 raster: the 16 text header records and the Group 4 rows after them.
#include "graphics/cals.h"

#include <cstring>

#include "core/err.h"
#include "core/os.h"
#include "graphics/g4.h"

void IMGcalsHeader(ImageBuffer *image, FILE *stream)
{
    char records[16][129];
    OSmemset(records, 0, sizeof records);
    bool whole = true;
    for (int i = 0; i < 16; i++)
        if (IMGreadBytes(stream, records[i], 128) != 128) whole = false;
    int rtype = 0, orient1 = 0, orient2 = 0, density = 0, width = 0, height = 0;
    // Records 7, 8 and 10 are read as the format has them; they do not change the image.
    sscanf(records[6], "rtype: %1d", &rtype);
    sscanf(records[7], "rorient: %3d,%3d", &orient1, &orient2);
    sscanf(records[9], "rdensty: %3d", &density);
    if (!whole || sscanf(records[8], "rpelcnt: %6d,%6d", &width, &height) != 2 || width <= 0 || height <= 0) {
        ERRreport(nullptr, IMG_ERR_DAMAGED, "CALS");
        image->width = image->height = 0;
        return;
    }
    image->width = width;
    image->height = height;
    OSfseek(stream, 2048, 0);
}

void IMGreadCals(ImageBuffer *image, FILE *stream)
{
    OSfseek(stream, 2048, 0);
    ImgRowTarget t = IMGrowTarget(image, ((int64_t)image->width + 7) / 8);
    G4decode(image, stream, &t, 0, image->width, image->height);
}
