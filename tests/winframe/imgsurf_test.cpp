// Image surfaces under Wine: images made by netpbm, read by the graphics
// readers and copied into a real window equal the pixels ImageMagick decodes;
// copies through a virtual size; the kept 8-bit image of an 8-bit display
// drawn through its palette; two-colour pictures in the foreground colour;
// button pictures and text on pictures.
#include "winframe/pdraw.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/os.h"
#include "graphics/img.h"
#include "tests/winframe/drawtest.h"
#include "winframe/pcache.h"
#include "winframe/pgcache.h"

namespace {

// Returns null when the file cannot be opened. The caller frees the image with IMGfree, unless a
// surface has kept it.
ImageBuffer *_load(const std::string &name)
{
    FILE *f = OSfopen(DRAWTESTfixture(name).c_str(), "rb");
    if (!f) return nullptr;
    ImageBuffer *image = IMGread(f, 1);
    OSfclose(f);
    return image;
}

// Each test draws through target into a real window that SetUp has painted white, then captures
// the window into shot and compares pixels there. The checks thus see what reached the window, not
// what a surface believes it drew.
class ImgsurfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        w = new DrawWindow(200, 120);
        shot = new DrawDib(200, 120, 0);
        target = new Pdraw(w->g, w->win);
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(target->begin());
        RECT all = {0, 0, 200, 120};
        FillRect(target->getDC(), &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    }
    // The window is captured first, while it still exists, so that a failed test can show its last
    // state. The depth seam is reset for every test because it is global and would otherwise
    // change later ones. target goes before w, whose context and window it was built on.
    void TearDown() override
    {
        w->capture(shot);
        DRAWTESTshotOnFailure(*shot);
        PdrawSetDepthSeam(nullptr);
        target->end();
        delete target;
        delete shot;
        delete w;
    }
    // Expects the window at (x, y) to hold the reference picture of the fixture.
    void expectPixels(const std::string &name, int x0, int y0)
    {
        // The size comes from the reference picture, so the whole picture is compared, whatever
        // size the surface claims.
        int rw, rh;
        std::string ref;
        ASSERT_TRUE(DRAWTESTreadPpm(DRAWTESTfixture(name + ".ref.ppm"), &rw, &rh, &ref)) << name;
        w->capture(shot);
        int wrong = 0;
        // wrong++ is reached only for a differing pixel: the first five are reported one by one,
        // the rest are just counted.
        for (int y = 0; y < rh; y++)
            for (int x = 0; x < rw; x++)
                if (shot->at(x0 + x, y0 + y) != DRAWTESTppmAt(ref, rw, x, y) && wrong++ < 5)
                    ADD_FAILURE() << name << " at " << x << "," << y << ": " << std::hex << shot->at(x0 + x, y0 + y)
                                  << " want " << DRAWTESTppmAt(ref, rw, x, y);
        EXPECT_EQ(wrong, 0) << name;
    }
    DrawWindow *w = nullptr;
    DrawDib *shot = nullptr;
    Pdraw *target = nullptr;
};

TEST_F(ImgsurfTest, PeerImagesAreCopiedPixelExact)
{
    for (const char *name : {"mono37.bmp", "mad29.bmp", "ramp61.bmp", "ging43.bmp", "camo40.bmp", "ging43.ppm"}) {
        ImageBuffer *image = _load(name);
        ASSERT_TRUE(image) << name;
        int status = -1;
        Pdraw *source = Pdraw::createForImage(&status, w->g, image, target);
        ASSERT_TRUE(source);
        EXPECT_EQ(status, 0) << name;
        // No kept image means the surface has its own copy of the pixels, so the image stays with
        // the caller and is freed below.
        EXPECT_EQ(source->keptImage, nullptr);
        EXPECT_EQ(source->width, IMGwidth(image));
        // The target offset 7, 9 is uneven and not zero, so a swapped or ignored offset would show
        // up in the comparison.
        target->copyFrom(source, 0, 0, 7, 9, source->width, source->height);
        expectPixels(name, 7, 9);
        delete source;
        IMGfree(image); // the caller still owns it
    }
}

TEST_F(ImgsurfTest, VirtualSizeMapsTheLogicalRectangle)
{
    ImageBuffer *image = _load("ging43.bmp");
    ASSERT_TRUE(image);
    int status;
    Pdraw *source = Pdraw::createForImage(&status, w->g, image, nullptr);
    ASSERT_EQ(status, 0);
    source->setVirtualSize(86, 42); // twice the image
    // Coordinates are in the virtual size, which doubles the 43 x 21 image. The rectangle at (20,
    // 10) of 40 x 20 is thus the image part at (10, 5) of 20 x 10, and each image pixel covers 2 x
    // 2 in the window. Window pixel (39, 19), for example, must equal image pixel (29, 14).
    target->copyFrom(source, 20, 10, 0, 0, 40, 20);
    int rw, rh;
    std::string ref;
    ASSERT_TRUE(DRAWTESTreadPpm(DRAWTESTfixture("ging43.bmp.ref.ppm"), &rw, &rh, &ref));
    w->capture(shot);
    int wrong = 0;
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 40; x++) wrong += shot->at(x, y) != DRAWTESTppmAt(ref, rw, 10 + x / 2, 5 + y / 2);
    EXPECT_EQ(wrong, 0);
    // Shrinking keeps colours: no pixel is the AND of its neighbours.
    source->setVirtualSize(0, 0);
    // Halves the picture from 43 x 21 to 22 x 11. GDI's default stretch mode would AND the dropped
    // rows and columns into the kept ones and make colours the image does not have.
    target->stretchFrom(source, 0, 0, 43, 21, 100, 0, 22, 11);
    w->capture(shot);
    int foreign = 0;
    for (int y = 0; y < 11; y++)
        for (int x = 0; x < 22; x++) {
            bool found = false;
            // Looks for the colour anywhere in the reference, so the test does not depend on which
            // rows and columns the stretch drops.
            for (int sy = 0; sy < 21 && !found; sy++)
                for (int sx = 0; sx < 43 && !found; sx++) found = DRAWTESTppmAt(ref, rw, sx, sy) == shot->at(100 + x, y);
            foreign += !found;
        }
    EXPECT_EQ(foreign, 0);
    delete source;
    IMGfree(image);
}

// Replaces the depth query, so that the 8-bit path runs on a display of any depth.
int _eightBits(HDC) { return 8; }

TEST_F(ImgsurfTest, EightBitDisplayKeepsTheEightBitImage)
{
    // Has to come before createForImage, which chooses between a kept image and a device bitmap.
    PdrawSetDepthSeam(_eightBits);
    ImageBuffer *image = _load("ramp61.bmp");
    ASSERT_TRUE(image);
    int status = -1;
    Pdraw *source = Pdraw::createForImage(&status, w->g, image, target);
    ASSERT_EQ(status, PDRAW_STATUS_KEPT_IMAGE);
    // The surface holds the caller's very image, not a copy, and now owns it. This is why the test
    // has no IMGfree for it.
    EXPECT_EQ(source->keptImage, image);
    EXPECT_EQ(source->memBitmap, nullptr);
    target->setUsePalette(true, false);
    target->copyFrom(source, 0, 0, 3, 4, 61, 37);
    EXPECT_EQ(target->palette, nullptr); // made for the copy and deleted after it
    expectPixels("ramp61.bmp", 3, 4);
    // The same through a part of the image: rows count from the bottom.
    RECT all = {0, 0, 200, 120};
    FillRect(target->getDC(), &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    target->setUsePalette(false, false);
    // The rectangle is given from the top although the rows are stored from the bottom: row 5 with
    // height 10 in an image of 37 rows starts at stored row 37 - 5 - 10 = 22. A missing conversion
    // would copy the wrong rows.
    target->copyFrom(source, 10, 5, 0, 0, 20, 10);
    int rw, rh;
    std::string ref;
    ASSERT_TRUE(DRAWTESTreadPpm(DRAWTESTfixture("ramp61.bmp.ref.ppm"), &rw, &rh, &ref));
    w->capture(shot);
    int wrong = 0;
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 20; x++) wrong += shot->at(x, y) != DRAWTESTppmAt(ref, rw, 10 + x, 5 + y);
    EXPECT_EQ(wrong, 0);
    HPALETTE palette = source->createPalette();
    EXPECT_NE(palette, nullptr);
    DeleteObject(palette);
    delete source; // frees the kept image

    // A 24-bit image on the same display becomes a device bitmap.
    ImageBuffer *deep = _load("ging43.bmp");
    // The status is 0 and not PDRAW_STATUS_KEPT_IMAGE, so the caller keeps the image and frees it
    // after the surface.
    Pdraw *other = Pdraw::createForImage(&status, w->g, deep, nullptr);
    EXPECT_EQ(status, 0);
    delete other;
    IMGfree(deep);
}

TEST_F(ImgsurfTest, TwoColourPicturesTakeTheForeground)
{
    FILE *f = OSfopen(DRAWTESTfixture("mono37.bmp").c_str(), "rb");
    ASSERT_TRUE(f);
    Ppicture *picture = PGCACHEreadBitmapFile(f);
    OSfclose(f);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->kind, PPICTURE_BITMAP);
    EXPECT_EQ(picture->colors, 2);
    EXPECT_EQ(picture->width, 37);
    RECT all = {0, 0, 200, 120};
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 200));
    FillRect(target->getDC(), &all, blue);
    DeleteObject(blue);
    COLORREF red = RGB(220, 0, 0);
    target->setForeground(&red);
    // The picture lands at (10, 20), and the two zeros at the end draw it in its own size.
    target->drawPicture(picture, 5, 5, 10, 20, 0, 0); // the source offset is not used
    int rw, rh;
    std::string ref;
    ASSERT_TRUE(DRAWTESTreadPpm(DRAWTESTfixture("mono37.bmp.ref.ppm"), &rw, &rh, &ref));
    w->capture(shot);
    int wrong = 0, reds = 0;
    for (int y = 0; y < rh; y++)
        for (int x = 0; x < rw; x++) {
            // White in the reference must show the blue of the window, and the other colour must
            // come out as the red foreground.
            COLORREF want = DRAWTESTppmAt(ref, rw, x, y) == RGB(255, 255, 255) ? RGB(0, 0, 200) : red;
            wrong += shot->at(10 + x, 20 + y) != want;
            reds += want == red;
        }
    EXPECT_EQ(wrong, 0);
    // Guards against a reference that is nearly all white, with which the comparison would prove
    // little about the foreground.
    EXPECT_GT(reds, 50);
    // The pixel just left of the picture must still be blue, so nothing was drawn outside it.
    EXPECT_EQ(shot->at(9, 20), RGB(0, 0, 200));
    PGCACHEfreePicture(picture);
}

TEST_F(ImgsurfTest, ButtonPicturesAndTextOnPictures)
{
    FILE *f = OSfopen(DRAWTESTfixture("ging43.bmp").c_str(), "rb");
    ASSERT_TRUE(f);
    Ppicture *picture = PGCACHEreadBitmapFile(f);
    OSfclose(f);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->colors, 0);
    RECT r = {0, 0, 80, 40};
    // The right and bottom edges of r count as part of the button, so 0..80 by 0..40 gives a
    // bitmap of 81 x 41.
    Ppicture *button = target->makeButtonPicture(picture, 0x18, &r);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->kind, PPICTURE_BITMAP);
    EXPECT_EQ(button->width, 81);
    EXPECT_EQ(button->height, 41);
    target->drawPicture(button, 0, 0, 0, 0, 0, 0);
    w->capture(shot);
    // Light on the left edge and shadow on the right one: the button looks raised.
    EXPECT_EQ(shot->at(0, 20), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(shot->at(80, 20), GetSysColor(COLOR_BTNSHADOW));
    // The picture sits in the middle: its first pixel at ((80 - 43 + 1) / 2, (40 - 21 + 1) / 2).
    int rw, rh;
    std::string ref;
    ASSERT_TRUE(DRAWTESTreadPpm(DRAWTESTfixture("ging43.bmp.ref.ppm"), &rw, &rh, &ref));
    EXPECT_EQ(shot->at(19, 10), DRAWTESTppmAt(ref, rw, 0, 0));
    // The last pixel of the 43 x 21 picture, checked along with the first to show that it was
    // centred without being scaled.
    EXPECT_EQ(shot->at(19 + 42, 10 + 20), DRAWTESTppmAt(ref, rw, 42, 20));

    PfontSpec spec = {10, PFONTSPEC_BOLD};
    // The text goes into the button's bitmap and not into the window, so the button is drawn again
    // at x = 100 before the text is looked for.
    EXPECT_TRUE(target->drawTextOnPicture(button, &spec, "OK", 2, 4, 4, 30, 30));
    target->drawPicture(button, 0, 0, 100, 0, 0, 0);
    w->capture(shot);
    int text = 0;
    for (int y = 4; y < 30; y++)
        for (int x = 4; x < 30; x++) text += shot->at(100 + x, y) == GetSysColor(COLOR_BTNTEXT);
    EXPECT_GT(text, 10);
    // A plain copy of the struct that shares its handles with picture, so it must not be freed as
    // well.
    Ppicture notBitmap = *picture;
    notBitmap.kind = 0;
    EXPECT_EQ(target->makeButtonPicture(&notBitmap, 0, &r), nullptr);
    EXPECT_FALSE(target->drawTextOnPicture(&notBitmap, &spec, "OK", 2, 0, 0, 9, 9));
    PGCACHEfreePicture(button);
    PGCACHEfreePicture(picture);
}

TEST_F(ImgsurfTest, SurfaceWithoutABitmapDrawsNothing)
{
    int status = -1;
    Pdraw *none = Pdraw::createForImage(&status, w->g, nullptr, nullptr);
    ASSERT_TRUE(none);
    // Creation without an image still returns a surface and reports the failure through the status
    // alone. The caller has to check the status, and delete the surface in either case.
    EXPECT_EQ(status, 4);
    EXPECT_FALSE(none->begin());
    EXPECT_EQ(none->getDC(), nullptr);
    // Must do nothing, as the surface has no device context to draw on.
    none->fillRect(0, 0, 10, 10);
    target->copyFrom(none, 0, 0, 0, 0, 10, 10); // a source that cannot begin copies nothing
    w->capture(shot);
    // White is what SetUp painted, so the copy has left the window untouched.
    EXPECT_EQ(shot->at(5, 5), RGB(255, 255, 255));
    delete none;
}

} // namespace
