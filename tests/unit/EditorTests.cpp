/*
 * Paints the plugin editor into in-memory images and checks the pixels: its fixed 440 by 150 size,
 * plain background outside two text boxes, the colour and shape of the ink inside them, the same
 * picture on every paint, and an exact match with a local render of the expected title and
 * description. The Editor fixture starts JUCE's GUI side and owns a processor whose editor is
 * created, snapshotted at scale 1 and deleted again. renderTexts repeats the editor's layout so
 * that differenceBetween can compare pixel by pixel, while inkIn measures the text without any
 * reference picture. The last test checks that this comparison can see small text changes at all
 * on the machine running it.
 */
#include <PluginProcessor.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>

namespace
{
    // The tests expect the editor to paint with exactly these colours; pixels are compared for
    // equality against them, so a change to the editor's look needs the same change here.
    const juce::Colour background { 0xff20252c };
    const juce::Colour titleColour { 0xffffffff };
    const juce::Colour descriptionColour { 0xffc7d2dc };

    // Both boxes start at x 20. The title band covers rows 20 to 49 and the description band rows
    // 60 to 124, so their centres, used by the centring checks, are at y 35 and y 92.5.
    const juce::Rectangle<int> titleBox { 20, 20, 400, 30 };
    const juce::Rectangle<int> descriptionBox { 20, 60, 400, 65 };

    // Fonts, images and components want JUCE's GUI side running; none of it
    // needs a display, as everything is painted into an image in memory.
    class Editor : public ::testing::Test
    {
    protected:
        // The editor is created fresh and freed once the snapshot is taken. The snapshot covers
        // its whole local bounds at scale 1, so one image pixel is one component pixel.
        static juce::Image render (NotefoldProcessor& processor)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
            return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        }

        // Prepares at 48 kHz with 256-sample blocks before rendering, as a host would;
        // PaintsTheSamePictureEveryTime checks that the picture does not depend on this step.
        juce::Image renderPrepared()
        {
            processor.prepareToPlay (48000.0, 256);
            return render (processor);
        }

        // Images of different sizes never count as equal; otherwise the pixels are compared one by
        // one, stopping at the first difference.
        static bool samePixels (const juce::Image& a, const juce::Image& b)
        {
            if (a.getBounds() != b.getBounds())
                return false;

            for (int y = 0; y < a.getHeight(); ++y)
                for (int x = 0; x < a.getWidth(); ++x)
                    if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                        return false;

            return true;
        }

        // Declared before processor, so JUCE's GUI side is set up before the processor is
        // constructed and is shut down only after it is destroyed.
        juce::ScopedJuceInitialiser_GUI juceGui;
        NotefoldProcessor processor;
    };

    // True when the pixel is the text colour laid over the background at some
    // coverage, allowing for rounding in the blend.
    bool isBlendOf (juce::Colour pixel, juce::Colour over, juce::Colour under)
    {
        // The coverage is estimated from the green channel alone; the full colour is then rebuilt
        // from it and compared. For example, with an under green of 37 and an over green of 255, a
        // pixel green of 146 gives a coverage of 0.5. jlimit clamps pixels that fall outside the
        // range to one of the two ends.
        const auto coverage = (float) (pixel.getGreen() - under.getGreen()) / (float) (over.getGreen() - under.getGreen());
        const auto expected = under.interpolatedWith (over, juce::jlimit (0.0f, 1.0f, coverage));
        // Each channel may be off by up to 3 to allow for blend rounding, but the alpha must be
        // fully opaque.
        const auto near = [] (int a, int b) { return std::abs (a - b) <= 3; };

        return pixel.getAlpha() == 0xff
            && near (pixel.getRed(), expected.getRed())
            && near (pixel.getGreen(), expected.getGreen())
            && near (pixel.getBlue(), expected.getBlue());
    }

    // These are the texts the editor must show; ShowsExactlyItsTitleAndDescription renders them
    // locally and compares the result with the editor's snapshot.
    const juce::String titleText { "Pellory 3 to GM" };
    const juce::String descriptionText { "MIDI effect: route output to a GM drum instrument.\n"
                                         "Cymbal mutes are omitted; hi-hat CC triggers use closed hi-hat." };

    // Paints the given texts the way the editor lays its texts out, into a
    // picture the editor's size. Rendered on the same machine with the same
    // fonts, it equals the editor's snapshot exactly when the texts do, so the
    // words can be checked without a stored picture that other fonts would break.
    juce::Image renderTexts (const juce::String& title, const juce::String& description)
    {
        // Same size as the editor, so differenceBetween can walk both pictures with the same
        // coordinates; fillAll then covers the cleared pixels with the background.
        juce::Image image (juce::Image::ARGB, 440, 150, true);
        juce::Graphics g (image);

        g.fillAll (background);

        g.setColour (titleColour);
        // The title uses a 22-point bold font in one line, left-justified and vertically centred
        // in its box. The final true lets an over-long title end in an ellipsis instead of being
        // cut off.
        g.setFont (juce::Font (juce::FontOptions (22.0f, juce::Font::bold)));
        g.drawText (title, titleBox, juce::Justification::centredLeft, true);

        g.setColour (descriptionColour);
        g.setFont (juce::Font (juce::FontOptions (14.0f)));
        // The description uses a 14-point font and may take up to three lines; its explicit
        // newline is what gives the two lines that DrawsTheTitleAndTheTwoLineDescription expects.
        g.drawFittedText (description, descriptionBox, juce::Justification::centredLeft, 3, 0.0f,
                          juce::GlyphArrangementOptions {});

        return image;
    }

    // Counts of pixels that differ between two pictures of the editor's size.
    struct Difference
    {
        int inTitle = 0;
        int inDescription = 0;
        int elsewhere = 0;
    };

    // Walks the size of a, so b must be at least as large; each caller either checks that the
    // bounds are equal or uses two renderTexts pictures. The boxes do not overlap, so each
    // differing pixel is counted exactly once.
    Difference differenceBetween (const juce::Image& a, const juce::Image& b)
    {
        Difference difference;

        for (int y = 0; y < a.getHeight(); ++y)
        {
            for (int x = 0; x < a.getWidth(); ++x)
            {
                if (a.getPixelAt (x, y) == b.getPixelAt (x, y))
                    continue;

                if (titleBox.contains (x, y))
                    ++difference.inTitle;
                else if (descriptionBox.contains (x, y))
                    ++difference.inDescription;
                else
                    ++difference.elsewhere;
            }
        }

        return difference;
    }

    // The extremes start at the far ends of int so the first ink pixel sets them; a box with no
    // ink leaves leftmost and top at the maximum and bottom at the minimum.
    struct Ink
    {
        int pixels = 0;
        int fullPixels = 0;     // exactly the text colour
        int strayPixels = 0;    // neither background nor a blend with the text colour
        int leftmost = std::numeric_limits<int>::max();
        int top = std::numeric_limits<int>::max();
        int bottom = std::numeric_limits<int>::min();   // last row with ink
        int textLines = 0;      // runs of rows that hold ink, separated by empty rows
    };

    // Any pixel that is not exactly the background counts as ink. textLines counts each row with
    // ink that follows a row without ink, so ink on rows 62 to 76 and 80 to 95 gives 2.
    Ink inkIn (const juce::Image& image, juce::Rectangle<int> box, juce::Colour text)
    {
        Ink ink;
        bool previousRowHadInk = false;

        for (int y = box.getY(); y < box.getBottom(); ++y)
        {
            bool rowHasInk = false;

            for (int x = box.getX(); x < box.getRight(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);

                if (pixel == background)
                    continue;

                rowHasInk = true;
                ++ink.pixels;
                ink.top = std::min (ink.top, y);
                ink.bottom = std::max (ink.bottom, y);
                ink.leftmost = std::min (ink.leftmost, x);

                if (pixel == text)
                    ++ink.fullPixels;
                else if (! isBlendOf (pixel, text, background))
                    ++ink.strayPixels;
            }

            if (rowHasInk && ! previousRowHadInk)
                ++ink.textLines;

            previousRowHadInk = rowHasInk;
        }

        return ink;
    }
}

// Created without prepareToPlay. Having no child components means the title and description are
// painted directly rather than held by labels.
TEST_F (Editor, HasItsFixedSizeFromTheStart)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());

    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 440, 150));
    EXPECT_FALSE (editor->isResizable());
    EXPECT_EQ (editor->getNumChildComponents(), 0);
}

TEST_F (Editor, PaintsBackgroundWhereverThereIsNoText)
{
    const auto image = renderPrepared();
    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 440, 150));

    // A person can look at this one.
    const auto png = juce::File (NOTEFOLD_UNIT_OUTPUT_DIR).getChildFile ("editor.png");
    // Deleted first, so a failed write cannot leave an older picture behind to be mistaken for
    // this run's.
    png.deleteFile();
    {
        juce::FileOutputStream out (png);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }

    // Only the first five stray pixels are reported one by one to keep the output short; the count
    // still covers every pixel.
    int strayPixels = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (! titleBox.contains (x, y) && ! descriptionBox.contains (x, y) && image.getPixelAt (x, y) != background)
                if (++strayPixels <= 5)
                    ADD_FAILURE() << "pixel " << x << ", " << y << " is " << image.getPixelAt (x, y).toDisplayString (true);

    EXPECT_EQ (strayPixels, 0);
}

TEST_F (Editor, DrawsTheTitleAndTheTwoLineDescription)
{
    const auto image = renderPrepared();

    // The thresholds are loose: more than 200 ink pixels for the title and 400 for the
    // description, a leftmost ink column within 4 pixels of x 20, and an ink centre within 3
    // pixels of the box centre, to allow for glyph bearings and font metrics.
    const auto title = inkIn (image, titleBox, titleColour);
    EXPECT_GT (title.pixels, 200);
    EXPECT_GT (title.fullPixels, 0) << "no pixel is fully the title colour";
    EXPECT_EQ (title.strayPixels, 0) << "title pixels not blended from the title colour";
    EXPECT_LE (title.leftmost, 24) << "title not left-justified at x 20";
    EXPECT_EQ (title.textLines, 1);
    // (top + bottom) / 2 is the middle row of the ink. For example, title ink on rows 27 to 43
    // gives 35, which matches the title band's centre exactly.
    EXPECT_NEAR ((title.top + title.bottom) / 2.0, titleBox.toFloat().getCentreY(), 3.0) << "title not centred in its band";

    const auto description = inkIn (image, descriptionBox, descriptionColour);
    EXPECT_GT (description.pixels, 400);
    EXPECT_GT (description.fullPixels, 0) << "no pixel is fully the description colour";
    EXPECT_EQ (description.strayPixels, 0) << "description pixels not blended from the description colour";
    EXPECT_LE (description.leftmost, 24) << "description not left-justified at x 20";
    EXPECT_EQ (description.textLines, 2);
    EXPECT_NEAR ((description.top + description.bottom) / 2.0, descriptionBox.toFloat().getCentreY(), 3.0)
        << "description not centred in its band";
}

TEST_F (Editor, PaintsTheSamePictureEveryTime)
{
    // Covers three sources: the editor of a prepared processor, one editor painted twice, and the
    // editor of a processor that was never prepared. All must give identical pixels.
    const auto first = renderPrepared();

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    const auto second = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    const auto third = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (samePixels (first, second));
    EXPECT_TRUE (samePixels (second, third));

    NotefoldProcessor neverPrepared;
    EXPECT_TRUE (samePixels (first, render (neverPrepared)));
}

TEST_F (Editor, ShowsExactlyItsTitleAndDescription)
{
    const auto image = renderPrepared();
    // Rendered on the same machine with the same fonts, so any pixel difference comes from the
    // text itself and not from font availability.
    const auto expected = renderTexts (titleText, descriptionText);
    ASSERT_EQ (image.getBounds(), expected.getBounds());

    // Differences are split by box, so a failure message says whether the title, the description
    // or the background differs.
    const auto difference = differenceBetween (image, expected);
    EXPECT_EQ (difference.inTitle, 0)
        << "the title differs from a render of \"" << titleText << "\" in " << difference.inTitle << " pixels";
    EXPECT_EQ (difference.inDescription, 0)
        << "the description differs from a render of \"" << descriptionText.replace ("\n", "\\n") << "\" in "
        << difference.inDescription << " pixels";
    EXPECT_EQ (difference.elsewhere, 0) << "pixels outside the text boxes differ";
}

// The comparison above is only worth something if a small change of text
// changes the render on this machine; with no usable font, every text would
// paint the same picture and any title would pass.
TEST_F (Editor, TextComparisonSeesAChangedWordDigitOrLineBreak)
{
    const auto expected = renderTexts (titleText, descriptionText);

    struct Case
    {
        const char* change;
        juce::String title;
        juce::String description;
    };

    // Splits the description at its newline, leaving the newline out of both halves, so the cases
    // can rejoin them with a space or with a changed word.
    const auto firstSentence = descriptionText.upToFirstOccurrenceOf ("\n", false, false);
    const auto secondSentence = descriptionText.fromFirstOccurrenceOf ("\n", false, false);

    const Case cases[] {
        { "title without its digit", "Pellory to GM", descriptionText },
        { "another digit in the title", "Pellory 8 to GM", descriptionText },
        { "one letter of the title", "Pellory 3 to GS", descriptionText },
        { "line break replaced by a space", titleText, firstSentence + " " + secondSentence },
        { "a word of the first sentence", titleText, firstSentence.replace ("output", "input") + "\n" + secondSentence },
        { "a word of the second sentence", titleText, firstSentence + "\n" + secondSentence.replace ("closed", "open") },
        { "punctuation of the second sentence", titleText, firstSentence + "\n" + secondSentence.replace (";", ",") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.change);
        // Guards against a case whose replace found nothing and so left the text unchanged, which
        // would test nothing.
        ASSERT_TRUE (c.title != titleText || c.description != descriptionText) << "the case changes nothing";

        // Compared with the render of the correct texts: a difference of zero in the changed box
        // means this machine cannot tell the two texts apart.
        const auto difference = differenceBetween (expected, renderTexts (c.title, c.description));

        if (c.title != titleText)
        {
            EXPECT_GT (difference.inTitle, 0)
                << "\"" << c.title << "\" renders the same as \"" << titleText << "\" on this machine";
        }

        if (c.description != descriptionText)
        {
            EXPECT_GT (difference.inDescription, 0)
                << "\"" << c.description.replace ("\n", "\\n") << "\" renders the same as the description on this machine";
        }
    }
}
