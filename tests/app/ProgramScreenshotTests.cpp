/*
 * Runs the built program on virtual X displays, photographs the screen with import and judges the
 * pictures by counting pixels of known colours. The tests and their bash scripts run side by side
 * and talk through files in a shots folder: the script leaves numbered pictures and window
 * geometry, the test answers with markers such as stop, shown, ready or page-at. Numbered pictures
 * are written under a part name and then renamed, so one that exists is complete. The tests of the
 * menu and the file chooser first build a window in their own process to learn where to click. The
 * loop counts and file names in a script and in its test have to be changed together.
 */
#include "support/ProgramOutput.h"
#include "support/TestEnvironment.h"
#include "support/UserInput.h"
#include "support/app/ShellFixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>

namespace
{
// Compared exactly unless a call passes a tolerance, so a colour changed in the program's look has
// to be changed here as well.
const juce::Colour windowBackground (0xff22252d);
const juce::Colour panel (0xff333748);
const juce::Colour logoBlue (0xff419bf9);
const juce::Colour lightText (0xffededed);
const juce::Colour vocals (0xff4dbde6);
const juce::Colour other (0xffc57df5);
const juce::Colour ruler (0xff46506e);

void writeTone (const juce::File& file)
{
    // An output stream does not make missing folders, and the names passed in can hold a
    // subfolder, such as 1/voice.wav.
    file.getParentDirectory().createDirectory();
    juce::WavAudioFormat wav;
    // The writer takes over the released stream. It completes the WAV header and closes the file
    // when it is destroyed at the end of the function, so the file is whole once this returns.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), 44100.0, 2, 16, {}, 0));
    juce::AudioBuffer<float> tone (2, 44100);

    for (int i = 0; i < tone.getNumSamples(); ++i)
        for (int channel = 0; channel < 2; ++channel)
            tone.setSample (channel, i, 0.3f * std::sin ((float)i * 0.03f));

    writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
}

/** A saved project with its source and an "Acapella" separation, as a user's folder holds it. */
juce::File writeFixtureProject (const juce::File& folder)
{
    // The subfolder of the stems is the algorithm's type in the XML below: type 1 with file name
    // voice.wav belongs to Resources/1/voice.wav. A renamed file has to be renamed in both places.
    for (const auto* name : {"song.wav", "1/voice.wav", "1/other.wav"})
        writeTone (folder.getChildFile ("Resources").getChildFile (name));

    const auto project = folder.getChildFile ("Demo Song.kov4r");
    project.replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?>
<kovra_stems file_version="1" algorithm="1" kovra_version="4.1">
  <source file_name="song.wav" activated="0"/>
  <algorithm type="1">
    <track type="0" file_name="voice.wav" gain="1.0" solo="0" mute="0" strength="4.0" bypass="1"/>
    <track type="4" file_name="other.wav" gain="1.0" solo="0" mute="0" strength="4.0" bypass="1"/>
  </algorithm>
</kovra_stems>
)");
    return project;
}

/** A saved project with its source and a "4 Stems" separation, shown as the project is opened. */
juce::File writeFourStemProject (const juce::File& folder)
{
    for (const auto* name : {"song.wav", "0/vocals.wav", "0/drums.wav", "0/bass.wav", "0/other.wav"})
        writeTone (folder.getChildFile ("Resources").getChildFile (name));

    const auto project = folder.getChildFile ("Four Stems.kov4r");
    // The track types are 0, 1, 2 and 4, with no 3. The file names are bare here, while the audio
    // lies in Resources/0 after the algorithm's type 0.
    project.replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?>
<kovra_stems file_version="1" algorithm="1" kovra_version="4.1">
  <source file_name="song.wav" activated="0"/>
  <algorithm type="0">
    <track type="0" file_name="vocals.wav" gain="1.0" solo="0" mute="0" strength="4.0" bypass="1"/>
    <track type="1" file_name="drums.wav" gain="1.0" solo="0" mute="0" strength="4.0" bypass="1"/>
    <track type="2" file_name="bass.wav" gain="1.0" solo="0" mute="0" strength="4.0" bypass="1"/>
    <track type="4" file_name="other.wav" gain="1.0" solo="0" mute="0" strength="4.0" bypass="1"/>
  </algorithm>
</kovra_stems>
)");
    return project;
}

// Compares red, green and blue one by one and ignores alpha; the tolerance is inclusive. With 30,
// a red of 0x41 (65) accepts 35 to 95. A point outside the image, or any point of an image that
// failed to load, reads as transparent black and so matches none of the palette colours at the
// tolerances used here.
bool isColour (const juce::Image& image, int x, int y, juce::Colour colour, int tolerance = 0)
{
    const auto pixel = image.getPixelAt (x, y);
    return std::abs (pixel.getRed() - colour.getRed()) <= tolerance &&
           std::abs (pixel.getGreen() - colour.getGreen()) <= tolerance &&
           std::abs (pixel.getBlue() - colour.getBlue()) <= tolerance;
}

// The right and bottom edges are exclusive, so adjoining areas share no pixel. An empty area gives
// 0.
int count (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 0)
{
    auto found = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            found += isColour (image, x, y, colour, tolerance) ? 1 : 0;

    return found;
}

/** The longest run of the colour in one row of the area. */
int longestRun (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    auto longest = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        // Starts anew in each row, so the end of one row never joins the start of the next.
        auto run = 0;

        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            // One differing pixel ends the run: match, match, miss, match gives a longest run of
            // 2. That tells a filled bar from the same number of scattered pixels, which a plain
            // count cannot do.
            run = isColour (image, x, y, colour) ? run + 1 : 0;
            longest = juce::jmax (longest, run);
        }
    }

    return longest;
}

/** What a user sees of the two views on a screenshot of the whole display. */
struct Findings
{
    // When this stays false the other three do too, because look returns before it tests them.
    bool window = false;
    bool transportBar = false;
    bool projectTab = false;
    bool trackArea = false;
};

// Finds the window by its background colour, then cuts it into three strips measured from its
// edges: the 60 px transport bar, the 30 px tab row at the bottom and the track area between. The
// strips depend on each other, so a changed bar height has to be changed in the centre's trimming
// too.
Findings look (const juce::Image& shot)
{
    Findings found;

    // The window is the only thing on the black display; its content is the dark background.
    juce::Rectangle<int> window;

    // Sampling each second row and column reads a quarter of the pixels, enough to find the
    // bounding box to within a pixel at the right and bottom.
    for (int y = 0; y < shot.getHeight(); y += 2)
        for (int x = 0; x < shot.getWidth(); x += 2)
            if (isColour (shot, x, y, windowBackground))
                window =
                    window.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : window.getUnion ({x, y, 1, 1});

    // A black display, a picture that did not load and a window not yet at its size end here with
    // all findings false, and the caller goes on to the next picture.
    if (window.getWidth() < 900 || window.getHeight() < 500)
        return found;

    found.window = true;

    // Below the menu bar: the first rows whose left edge shows the background.
    auto contentTop = window.getY();

    // The column lies 2 px inside the window, off its very edge. If no row matches, the scan stops
    // at the window's bottom and the strips below fail their checks.
    while (contentTop < window.getBottom() &&
           ! isColour (shot, window.getX() + 2, contentTop, windowBackground))
        ++contentTop;

    const juce::Rectangle<int> bar (window.getX(), contentTop, window.getWidth(), 60);
    const auto logo = bar.withWidth (215);
    // Four signs have to be there together: blue and light pixels in the logo, panel fills along
    // the bar and light text to the right of the logo. The limits are low floors: 40 blue pixels
    // out of the logo's 215 by 60, or 12900. The tolerance of 30 takes in pixels blended at the
    // edges of letters, while the panel fill is matched exactly.
    found.transportBar = count (shot, logo, logoBlue, 30) > 40 && count (shot, logo, lightText, 30) > 80 &&
                         count (shot, bar, panel) > 4000 &&
                         count (shot, bar.withTrimmedLeft (215), lightText, 30) > 100;

    const auto tabs = window.withTop (window.getBottom() - 30);
    // The tab is an unbroken stretch of panel colour at least 140 px long, with its title as light
    // pixels in the same strip.
    found.projectTab = longestRun (shot, tabs, panel) >= 140 && count (shot, tabs, lightText, 40) > 30;

    // Between them the track area: the ruler right of the 200 px panels, and the waveforms of both stems
    // in their colours.
    const auto centre = window.withTrimmedTop (contentTop - window.getY() + 60).withTrimmedBottom (30);
    // The 220 px are the 200 px of the panels and 20 px of margin. The ruler has to be one
    // unbroken run, while the waveforms are counted, as they have gaps. Both fixture projects have
    // a type 0 and a type 4 track, so this check serves the four-stem test as well.
    found.trackArea = longestRun (shot, centre.withTrimmedLeft (220), ruler) > 600 &&
                      count (shot, centre, vocals, 12) > 3000 && count (shot, centre, other, 12) > 3000;
    return found;
}
} // namespace

TEST (ProgramScreenshot, StartedWithAProjectTheWindowShowsTheTransportBarTheTrackAreaAndTheProjectTab)
{
    // The script takes up to 60 pictures half a second apart while this test reads them in the
    // same order. It stops the script as soon as one picture shows all that is looked for.
    const auto folder = test_support::getTemporaryHome().getChildFile ("screenshot");
    const auto project = writeFixtureProject (folder.getChildFile ("Demo Song"));
    const auto shots = folder.getChildFile ("shots");
    shots.createDirectory();

    // A display of its own, so the windows of tests running beside this one cannot cover it.
    const juce::String script = R"(
        "$1" "$2" > "$3/program.log" 2>&1 &
        program=$!
        for i in $(seq 1 60); do
            sleep 0.5
            [ -e "$3/stop" ] && break
            import -window root "$3/part.png" && mv "$3/part.png" "$3/shot-$i.png"
        done
        kill -TERM "$program"
        for i in $(seq 1 50); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$program" 2>/dev/null
        wait "$program"
        exit 0
    )";
    juce::ChildProcess display;
    // The word after the script becomes bash's $0, so the program is $1, the project $2 and the
    // shots folder $3. The option -a lets xvfb-run pick a free display number, which keeps tests
    // running in parallel apart. The stream flags of 0 mean no output is captured here; the
    // program's goes to program.log.
    ASSERT_TRUE (display.start (juce::StringArray{"xvfb-run", "-a", "-s", "-screen 0 1366x768x24", "bash",
                                                  "-c", script, "screenshot", KZ_APP_BINARY,
                                                  project.getFullPathName(), shots.getFullPathName()},
                                0));

    Findings seen;
    juce::File lastShot;

    // Counts from 1 like the script's seq 1 60. Since seen is replaced with each picture, the bar,
    // the tab and the track area have to appear in the same one.
    for (int i = 1; i <= 60 && ! (seen.transportBar && seen.projectTab && seen.trackArea); ++i)
    {
        const auto shot = shots.getChildFile ("shot-" + juce::String (i) + ".png");

        // The wait also ends when the display has gone, so a program that fails to start does not
        // cost the full time limit. The second look at the file tells the two endings apart.
        if (! test_support::pumpMessagesUntil ([&]
                                               { return shot.existsAsFile() || ! display.isRunning(); }) ||
            ! shot.existsAsFile())
            break;

        lastShot = shot;
        seen = look (juce::ImageFileFormat::loadFrom (shot));
    }

    // Has to come before the wait below: the script looks for it in each round and would otherwise
    // go on photographing up to its sixtieth picture.
    shots.getChildFile ("stop").create();
    EXPECT_TRUE (display.waitForProcessToFinish (test_support::waitLimitMs()));
    // Read after the script has ended. The script waits for the program first, so the log is
    // complete by then.
    test_support::expectNoAssertionFailures (shots.getChildFile ("program.log"));

    // Expectations rather than assertions, so that each missing part is reported and the picture
    // is still copied below. The path is empty if no picture came.
    EXPECT_TRUE (seen.window) << lastShot.getFullPathName();
    EXPECT_TRUE (seen.transportBar) << lastShot.getFullPathName();
    EXPECT_TRUE (seen.projectTab) << lastShot.getFullPathName();
    EXPECT_TRUE (seen.trackArea) << lastShot.getFullPathName();

    // Kept beside the test build for a person to look at.
    if (lastShot.existsAsFile())
        lastShot.copyFileTo (juce::File (KZ_TEST_BINARY_DIR).getChildFile ("program-screenshot.png"));
}

namespace
{
using ProgramScreenshotTest = test_support::ShellFixture;

/** Where the separation menu's button and the open menu lie in the main window, as its own layout puts
    them: the program lays its window out the same way. */
struct MenuPlaces
{
    // Both places are measured from the window's top left corner, not from the screen's.
    juce::Point<int> button;
    juce::Rectangle<int> menu;
};

// The window made in this process and the program's window can stand at different points of
// different displays, so each window's own origin is taken out. With the window at (100, 50), a
// button centred at (340, 90) gives (240, 40).
MenuPlaces menuPlacesIn (MainWindow& window)
{
    auto* component = window.getMainComponent();
    auto* panel = component->getSeparationPanel();
    const auto origin = window.getScreenPosition();
    return {panel->getMenuButton().getScreenBounds().getCentre() - origin,
            component->getSeparationMenu()->getScreenBounds() - origin};
}

/** How much of a rectangle's outline has the colour, 0 to 1. */
float outlineShare (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    // Each corner pixel lies on two sides and is counted twice in both sums: a 10 by 5 rectangle
    // gives 30 samples for its 26 outline pixels. The right and bottom edges are exclusive, hence
    // the -1 for the last column and row.
    auto found = 0;
    auto total = 0;

    for (int x = area.getX(); x < area.getRight(); ++x)
        for (const auto y : {area.getY(), area.getBottom() - 1})
        {
            ++total;
            found += isColour (image, x, y, colour, 2) ? 1 : 0;
        }

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (const auto x : {area.getX(), area.getRight() - 1})
        {
            ++total;
            found += isColour (image, x, y, colour, 2) ? 1 : 0;
        }

    // A rectangle of no size has no samples and gives 0, which counts as no outline.
    return total > 0 ? (float)found / (float)total : 0.0f;
}
} // namespace

// The test goes through two stages. It waits for the project to appear and then lets the script
// click the menu button, since a click before the program has settled might be lost. Both sides
// then count the same attempts and pictures.
TEST_F (ProgramScreenshotTest, AFourStemProjectWithTheSeparationMenuOpenShowsTheMenuOverTheFrame)
{
    const auto folder = test_support::getTemporaryHome().getChildFile ("menu-screenshot");
    const auto project = writeFourStemProject (folder.getChildFile ("Four Stems"));
    const auto shots = folder.getChildFile ("shots");
    shots.createDirectory();

    MenuPlaces places;
    {
        // The window lives only in this block, so it is gone before the program starts; just the
        // numbers are kept.
        auto window = makeWindow();
        places = menuPlacesIn (*window);
    }

    // The program on a display of its own. The display is photographed until the test sees the project
    // (a busy machine may take a while), then the user clicks the menu button and the display is
    // photographed again until the test sees the menu.
    const juce::String script = R"(
        "$1" "$2" > "$3/program.log" 2>&1 &
        program=$!
        window=$(xdotool search --sync --onlyvisible --name "KOVRA ZADER" | head -n 1)
        for i in $(seq 1 120); do
            [ -e "$3/shown" ] && break
            sleep 0.5
            import -window root "$3/part.png" && mv "$3/part.png" "$3/before-$i.png"
        done
        xdotool getwindowgeometry --shell "$window" > "$3/part.txt" && mv "$3/part.txt" "$3/geometry.txt"
        # The pointer is on the button (the display says so), then presses it. A press the program never
        # took is made again, once the test has looked at every shot after it and not found the menu.
        xdotool mousemove --sync --window "$window" $4 $5
        for attempt in 1 2 3; do
            xdotool click 1
            { xdotool search --onlyvisible --name "KOVRA ZADER"; xdotool getmouselocation; } > "$3/clicked.txt" 2>&1
            for i in $(seq 1 20); do
                [ -e "$3/stop" ] || [ -e "$3/again-$attempt" ] && break
                sleep 0.5
                import -window root "$3/part.png" && mv "$3/part.png" "$3/shot-$attempt-$i.png"
            done
            while [ ! -e "$3/stop" ] && [ ! -e "$3/again-$attempt" ]; do sleep 0.1; done
            [ -e "$3/stop" ] && break
        done
        kill -TERM "$program"
        for i in $(seq 1 50); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$program" 2>/dev/null
        wait "$program"
        exit 0
    )";
    juce::ChildProcess display;
    // After the program, the project and the shots folder, $4 and $5 are the button's place inside
    // the window. The timeout of 150 seconds bounds the whole run, as a search with --sync waits
    // without a limit of its own for a window that never comes.
    ASSERT_TRUE (
        display.start (juce::StringArray{"timeout", "150", "xvfb-run", "-a", "-s", "-screen 0 1366x768x24",
                                         "bash", "-c", script, "screenshot", KZ_APP_BINARY,
                                         project.getFullPathName(), shots.getFullPathName(),
                                         juce::String (places.button.x), juce::String (places.button.y)},
                       0));

    // Each numbered shot in turn, until one passes the check or none comes any more.
    const auto awaitShot =
        [&] (const juce::String& prefix, std::function<bool (const juce::Image&)> seen, int count = 120)
    {
        // Returned whether or not a picture passed, so the caller has to check the picture once
        // more. It is an empty File if none came at all.
        juce::File last;

        for (int i = 1; i <= count; ++i)
        {
            // The prefix before- gives before-3.png for the third picture, and shot-2- gives
            // shot-2-3.png, the third after the second click.
            const auto shot = shots.getChildFile (prefix + juce::String (i) + ".png");

            if (! test_support::pumpMessagesUntil (
                    [&] { return shot.existsAsFile() || ! display.isRunning(); }) ||
                ! shot.existsAsFile())
                break;

            last = shot;

            if (seen (juce::ImageFileFormat::loadFrom (shot)))
                break;
        }

        return last;
    };

    const auto before =
        awaitShot ("before-", [] (const juce::Image& image) { return look (image).trackArea; });
    // Created even when the project was not seen, so that the script moves on to the click instead
    // of taking the rest of its 120 pictures.
    shots.getChildFile ("shown").create();
    const juce::File kept (KZ_TEST_BINARY_DIR);
    ASSERT_TRUE (before.existsAsFile()) << shots.getChildFile ("program.log").loadFileAsString();

    // Tells a passing picture from the last of those that failed. The failure does not end the
    // test, so the later stages still run and leave their pictures and logs.
    if (! look (juce::ImageFileFormat::loadFrom (before)).trackArea)
    {
        before.copyFileTo (kept.getChildFile ("program-separation-menu-failed-before.png"));
        ADD_FAILURE() << "the project never showed; the last shot is kept beside the test build as "
                         "program-separation-menu-failed-before.png; the program's output:\n"
                      << shots.getChildFile ("program.log").loadFileAsString();
    }

    const auto geometryFile = shots.getChildFile ("geometry.txt");
    ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return geometryFile.existsAsFile(); }));
    juce::StringPairArray geometry;

    // The file holds lines such as X=100. Splitting at the first equals sign makes X the key and
    // 100 the value.
    for (const auto& line : juce::StringArray::fromLines (geometryFile.loadFileAsString()))
        geometry.set (line.upToFirstOccurrenceOf ("=", false, false),
                      line.fromFirstOccurrenceOf ("=", false, false));
    const juce::Point<int> windowAt (geometry["X"].getIntValue(), geometry["Y"].getIntValue());
    // Moves the menu from window to screen coordinates and keeps its size: (240, 70) in a window
    // at (100, 50) becomes (340, 120) in the picture.
    const auto menu = places.menu + windowAt;

    // The menu's outline, its background and its header, all in front of the frame.
    const auto menuShown = [&] (const juce::Image& image)
    {
        // The background limit is half of the whole menu, though the count leaves out a 12 px
        // border. A 300 by 200 menu needs more than 30000 of the 276 by 176, or 48576, pixels
        // inside. The header is sought in the top 45 rows less 4 at either end. All three have to
        // hold, since the frame behind has the same background colour.
        return outlineShare (image, menu, juce::Colour (0xff737682)) > 0.9f &&
               count (image, menu.reduced (12), windowBackground) > menu.getWidth() * menu.getHeight() / 2 &&
               count (image, menu.withHeight (45).reduced (12, 4), lightText, 60) > 40;
    };
    juce::File shot;

    // Three attempts, as in the script. The count of 20 has to equal the script's pictures per
    // attempt: after the twentieth the script waits for a marker, so a test waiting for one more
    // would hold them both up.
    for (int attempt = 1; attempt <= 3; ++attempt)
    {
        shot = awaitShot ("shot-" + juce::String (attempt) + "-", menuShown, 20);

        // With no picture the display has ended or stalled, and another click would not help.
        if (! shot.existsAsFile() || menuShown (juce::ImageFileFormat::loadFrom (shot)))
            break;

        // Releases the script from its wait and lets it click once more. It is created after all
        // the pictures of this attempt have been looked at, so a menu that is slow to open is not
        // clicked again.
        shots.getChildFile ("again-" + juce::String (attempt)).create();
    }

    // Frees the script from both places where it can be: between two pictures, or waiting for the
    // verdict on an attempt.
    shots.getChildFile ("stop").create();
    EXPECT_TRUE (display.waitForProcessToFinish (test_support::waitLimitMs()));
    test_support::expectNoAssertionFailures (shots.getChildFile ("program.log"));

    ASSERT_TRUE (shot.existsAsFile()) << shots.getChildFile ("program.log").loadFileAsString();
    const auto image = juce::ImageFileFormat::loadFrom (shot);

    if (menuShown (image))
    {
        shot.copyFileTo (kept.getChildFile ("program-separation-menu.png"));
    }
    else
    {
        // What the display showed before and after the click, kept for a person to look at.
        before.copyFileTo (kept.getChildFile ("program-separation-menu-failed-before.png"));
        // The failing pictures have names of their own, so they do not overwrite the picture of an
        // earlier successful run.
        shot.copyFileTo (kept.getChildFile ("program-separation-menu-failed.png"));
        ADD_FAILURE() << "the menu never showed; shots kept beside the test build as "
                         "program-separation-menu-failed*.png; the program's output:\n"
                      << shots.getChildFile ("program.log").loadFileAsString() << "\nwindow:\n"
                      << geometryFile.loadFileAsString() << "\nclicked:\n"
                      << shots.getChildFile ("clicked.txt").loadFileAsString() << "\nexpected menu at "
                      << menu.toString();
    }

    // The same three conditions as in menuShown, now one by one, so that a failure reports the
    // measured number and which part missed. Their limits have to stay equal to those above.
    EXPECT_GT (outlineShare (image, menu, juce::Colour (0xff737682)), 0.9f) << shot.getFullPathName();
    EXPECT_GT (count (image, menu.reduced (12), windowBackground), menu.getWidth() * menu.getHeight() / 2);
    EXPECT_GT (count (image, menu.withHeight (45).reduced (12, 4), lightText, 60), 40);

    // The project's tab is the shown one.
    const auto tabs = juce::Rectangle<int> (windowAt.x, windowAt.y + geometry["HEIGHT"].getIntValue() - 30,
                                            geometry["WIDTH"].getIntValue(), 30);
    // The strip comes from the window geometry that xdotool reported rather than from a colour
    // search, but the tab is judged by the same 140 px run as in look.
    EXPECT_GE (longestRun (image, tabs, panel), 140);
}

namespace
{
/** The share of the area's pixels that are the same (within a small tolerance) in both images. */
float sameShare (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area,
                 juce::Rectangle<int> except)
{
    // Samples each second pixel in both directions. Points inside the excepted rectangle enter
    // neither sum, so the share speaks of the rest alone: a 400 by 300 area has 30000 samples,
    // less those excepted, and at a share of 0.98 one in fifty may differ.
    auto same = 0;
    auto total = 0;

    for (int y = area.getY(); y < area.getBottom(); y += 2)
        for (int x = area.getX(); x < area.getRight(); x += 2)
        {
            if (except.contains (x, y))
                continue;

            ++total;
            same += isColour (a, x, y, b.getPixelAt (x, y), 8) ? 1 : 0;
        }

    // An empty area, or one wholly covered by the exception, gives 0 and so counts as different,
    // not as alike.
    return total > 0 ? (float)same / (float)total : 0.0f;
}
} // namespace

// A chooser that closes onto a message: the window repaints what the chooser covered at once, instead
// of showing the chooser's image there until the next input.
TEST_F (ProgramScreenshotTest, AClosedFileChooserLeavesNothingOfItselfOnTheWindow)
{
    // The judgement rests on comparing pictures rather than on colours: one taken before the
    // chooser opened is held against those taken after it closed. The area of the message that is
    // then open has to be left out.
    const auto folder = test_support::getTemporaryHome().getChildFile ("chooser-screenshot");
    const auto shots = folder.getChildFile ("shots");
    const auto notAProject = folder.getChildFile ("broken.kov4r");
    // Makes the parent folder too, so it has to come before the broken project file is written
    // there.
    ASSERT_TRUE (shots.createDirectory());
    ASSERT_TRUE (notAProject.replaceWithText ("not a project"));

    juce::Point<int> openButton;
    {
        auto window = makeWindow();
        auto* button =
            test_support::findButton (*window->getMainComponent()->getTransportBar(), "Open KOVRA Project");
        ASSERT_NE (button, nullptr);
        // Only the point leaves the block, measured from the window's corner; the button is
        // destroyed with its window.
        openButton = button->getScreenBounds().getCentre() - window->getScreenPosition();
    }

    // The user opens the chooser, types the file's path, opens it and finds the message; the display is
    // photographed before the chooser opens, while it shows, and once the message shows, with the
    // pointer left still (a loaded machine may take seconds to take in the typed path).
    const juce::String script = R"script(
        "$1" > "$2/program.log" 2>&1 &
        program=$!
        window=$(xdotool search --sync --onlyvisible --name "KOVRA ZADER" | head -n 1)
        for i in $(seq 1 120); do
            [ -e "$2/ready" ] && break
            sleep 0.5
            import -window root "$2/part.png" && mv "$2/part.png" "$2/before-$i.png"
        done
        xdotool mousemove --window "$window" $3 $4 click 1
        chooser=$(xdotool search --sync --onlyvisible --name "Select kov4r project file" | head -n 1)
        xdotool getwindowgeometry --shell "$chooser" > "$2/part.txt" && mv "$2/part.txt" "$2/chooser.txt"
        eval "$(cat "$2/chooser.txt")"
        import -window root "$2/chooser.png"
        xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 63)) click 1
        xdotool type --delay 10 "$5"
        xdotool mousemove $((X + WIDTH - 55)) $((Y + HEIGHT - 25)) click 1
        xdotool search --sync --onlyvisible --name "^Warning$" > /dev/null
        for i in $(seq 1 60); do
            [ -e "$2/stop" ] && break
            sleep 0.5
            import -window root "$2/part.png" && mv "$2/part.png" "$2/after-$i.png"
        done
        kill -TERM "$program"
        for i in $(seq 1 50); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$program" 2>/dev/null
        wait "$program"
        exit 0
    )script";
    // The script clicks inside the chooser at fixed distances from its reported edges, so a
    // changed chooser layout has to be followed there. For a chooser at (400, 150) of 600 by 500,
    // the path is typed after a click at (700, 587) and opened with one at (945, 625).
    juce::ChildProcess display;
    // Here $2 is the shots folder, $3 and $4 are the point to click and $5 is the path to type.
    // The program itself gets no project, so it starts on its home page.
    ASSERT_TRUE (
        display.start (juce::StringArray{"timeout", "150", "xvfb-run", "-a", "-s", "-screen 0 1366x768x24",
                                         "bash", "-c", script, "screenshot", KZ_APP_BINARY,
                                         shots.getFullPathName(), juce::String (openButton.x),
                                         juce::String (openButton.y), notAProject.getFullPathName()},
                       0));

    // The window is ready once its home page has settled: two shots in a row alike.
    juce::Image before;
    for (int i = 1; i <= 120; ++i)
    {
        const auto shot = shots.getChildFile ("before-" + juce::String (i) + ".png");

        if (! test_support::pumpMessagesUntil ([&]
                                               { return shot.existsAsFile() || ! display.isRunning(); }) ||
            ! shot.existsAsFile())
            break;

        const auto image = juce::ImageFileFormat::loadFrom (shot);
        // The first picture has nothing to be compared with, so at least two are needed. On the
        // 1366 by 768 display 262272 points are sampled, and at most 262 of them may differ.
        const auto settled = before.isValid() && sameShare (before, image, image.getBounds(), {}) > 0.999f;
        // Kept even when the page has settled, so the later comparison uses the newest picture. If
        // the page never settles, the last one taken is used.
        before = image;

        if (settled)
            break;
    }

    ASSERT_TRUE (before.isValid()) << shots.getChildFile ("program.log").loadFileAsString();
    // The script opens the chooser after this marker or after its last picture, so the reference
    // picture has to be chosen before it is created.
    shots.getChildFile ("ready").create();

    ASSERT_TRUE (
        test_support::pumpMessagesUntil ([&] { return shots.getChildFile ("chooser.txt").existsAsFile(); }))
        << "the chooser never showed";
    juce::StringPairArray geometry;

    for (const auto& line :
         juce::StringArray::fromLines (shots.getChildFile ("chooser.txt").loadFileAsString()))
        geometry.set (line.upToFirstOccurrenceOf ("=", false, false),
                      line.fromFirstOccurrenceOf ("=", false, false));

    // A missing key reads as 0. The chooser's rectangle would then be empty, sameShare would give
    // 0 and the test would fail instead of passing on nothing.
    const auto value = [&] (const char* key) { return geometry.getValue (key, "0").getIntValue(); };
    // The message box's place is derived from this rectangle: for a chooser at (400, 150) of 600
    // by 500, the 440 by 130 box is centred and then moved up 60 px, to (480, 275).
    const juce::Rectangle<int> chooser (value ("X"), value ("Y"), value ("WIDTH"), value ("HEIGHT"));

    // The message's box lies over the middle of the window, within the chooser's area.
    const auto messageBox = chooser.withSizeKeepingCentre (440, 130).translated (0, -60);
    auto best = 0.0f;
    juce::File last;

    // Ends at the first picture that is clean enough, and at the latest with the fourth, about two
    // seconds after the message appeared. Waiting longer would say less, as the repaint is meant
    // to come at once.
    for (int i = 1; i <= 60 && best < 0.98f; ++i)
    {
        const auto shot = shots.getChildFile ("after-" + juce::String (i) + ".png");

        if (! test_support::pumpMessagesUntil ([&]
                                               { return shot.existsAsFile() || ! display.isRunning(); }) ||
            ! shot.existsAsFile())
            break;

        last = shot;
        // Compares the area the chooser covered with the same area before it opened, without the
        // message box, which is rightly new there.
        best = sameShare (before, juce::ImageFileFormat::loadFrom (shot), chooser, messageBox);

        // Seen a few shots after the message: long enough for any repaint, short of any input.
        if (i >= 4)
            break;
    }

    shots.getChildFile ("stop").create();
    EXPECT_TRUE (display.waitForProcessToFinish (test_support::waitLimitMs()));
    test_support::expectNoAssertionFailures (shots.getChildFile ("program.log"));

    // Also fails when no picture came after the message, because best is then still 0.
    EXPECT_GE (best, 0.98f) << "what the chooser covered still shows it: " << last.getFullPathName();

    // Kept on failure alone, as the evidence of what remained on the window.
    if (best < 0.98f && last.existsAsFile())
        last.copyFileTo (juce::File (KZ_TEST_BINARY_DIR).getChildFile ("program-chooser-leftover.png"));
}

namespace
{
// The same colour as the background in the page's HTML below; the two have to be changed together.
const juce::Colour pageGreen (0xff20c040);

/** The values of a "KEY=value" file, as xdotool's --shell output writes them. */
juce::StringPairArray readShellValues (const juce::File& file)
{
    juce::StringPairArray values;

    // A line without an equals sign becomes a key with an empty value, so the xprop lines in the
    // same file do no harm. A repeated key keeps its last value.
    for (const auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
        values.set (line.upToFirstOccurrenceOf ("=", false, false).trim(),
                    line.fromFirstOccurrenceOf ("=", false, false).trim());

    return values;
}

// The prefix keeps two windows in one file apart: MAIN_ reads MAIN_X, MAIN_Y, MAIN_WIDTH and
// MAIN_HEIGHT. Missing values read as 0.
juce::Rectangle<int> boundsIn (const juce::StringPairArray& values, const juce::String& prefix)
{
    return {values[prefix + "X"].getIntValue(), values[prefix + "Y"].getIntValue(),
            values[prefix + "WIDTH"].getIntValue(), values[prefix + "HEIGHT"].getIntValue()};
}

/** A point of the page inside the window, well away from the box and from where the menus open (at the
    window's top left): the first from its bottom right. Nothing while the page is not shown. */
std::optional<juce::Point<int>> pagePointBeside (const juce::Image& shot, juce::Rectangle<int> window,
                                                 juce::Rectangle<int> box)
{
    const auto avoid = box.expanded (30);

    // Steps of 10 px to the left and then up. In a window at (100, 50) of 1000 by 600 the first
    // point tried is (1070, 590). The whole 17 by 17 square around a point has to be green, so a
    // click there cannot land on the edge of something else.
    for (int y = window.getBottom() - 60; y > window.getY() + 100; y -= 10)
        for (int x = window.getRight() - 30; x > window.getX() + 30; x -= 10)
            if (! avoid.contains (x, y) && count (shot, {x - 8, y - 8, 17, 17}, pageGreen, 6) == 17 * 17)
                return juce::Point<int> (x, y);

    // Lets the caller go on to the next picture while the page is still loading or covered.
    return std::nullopt;
}
} // namespace

// With a window manager: the box the start opens is the main window's dialog, kept above it. Clicks on the
// home page beside it bring nothing over it and open nothing; once the box is answered, a click opens the
// link. A click on the page with a menu open closes the menu and nothing else.
TEST (ProgramScreenshot, ABoxStaysAboveTheWindowAndThePageUnderItOrUnderAMenuOpensNothing)
{
    const auto folder = test_support::getTemporaryHome().getChildFile ("boxes");
    const auto shots = folder.getChildFile ("shots");
    ASSERT_TRUE (shots.getChildFile ("bin").createDirectory());

    const auto notAProject = folder.getChildFile ("broken.kov4r");
    // Given to the program as the file to open at its start; the script then waits for the box
    // titled Warning.
    ASSERT_TRUE (notAProject.replaceWithText ("not a project"));

    // The home page is one big link.
    const auto page = folder.getChildFile ("page.html");
    ASSERT_TRUE (page.replaceWithText (
        "<html><body style=\"margin:0\"><a href=\"https://example.invalid/away\" style=\"display:block;"
        "width:100vw;height:100vh;background:#20c040\"></a></body></html>"));

    // The user's browser: records what it is asked to open.
    const auto opened = shots.getChildFile ("opened.txt");
    const auto opener = shots.getChildFile ("bin/xdg-open");
    // Appends one line for each argument, so an unwanted opening leaves a trace next to the wanted
    // one. The line ending is a bare newline because a carriage return after #!/bin/sh would count
    // as part of the interpreter's name.
    ASSERT_TRUE (opener.replaceWithText (
        "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + opened.getFullPathName() + "'\n", false, false, "\n"));
    // The search through PATH passes over files that are not executable. The script puts this
    // folder first, ahead of a real xdg-open.
    ASSERT_TRUE (opener.setExecutePermission (true));

    // Each step writes what it saw to a file of its own and waits for the test's go, given as a file.
    const juce::String script = R"script(
        export PATH="$2/bin:$PATH" KZ_TEST_HOME_PAGE="$4"
        openbox > "$2/openbox.log" 2>&1 &
        # The window manager is running once it names its check window.
        until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do sleep 0.05; done
        echo "window manager started" > "$2/stage.txt"
        "$1" "$3" > "$2/program.log" 2>&1 &
        program=$!
        # Looked for until found: a window that is reparented while it is looked at can end a search empty.
        main=""
        until [ -n "$main" ]; do
            main=$(xdotool search --onlyvisible --name "^KOVRA ZADER$" 2>/dev/null | head -n 1)
            [ -n "$main" ] || sleep 0.1
        done
        echo "window shown" >> "$2/stage.txt"
        box=""
        until [ -n "$box" ]; do
            box=$(xdotool search --onlyvisible --name "^Warning$" 2>/dev/null | head -n 1)
            [ -n "$box" ] || sleep 0.1
        done
        echo "box shown" >> "$2/stage.txt"
        {
            echo "MAIN=$main"; echo "BOX=$box"
            xdotool getwindowgeometry --shell "$main" | sed 's/^/MAIN_/'
            xdotool getwindowgeometry --shell "$box" | sed 's/^/BOX_/'
            xprop -id "$box" WM_TRANSIENT_FOR _NET_WM_WINDOW_TYPE
        } > "$2/part.txt" && mv "$2/part.txt" "$2/windows.txt"

        # Photographed until the test has found the page beside the box.
        for i in $(seq 1 240); do
            [ -e "$2/page-at" ] && break
            sleep 0.5
            import -window root "$2/part.png" && mv "$2/part.png" "$2/page-$i.png"
        done
        read x y < "$2/page-at"
        for n in 1 2 3; do xdotool mousemove --sync "$x" "$y" click 1; done
        xprop -root _NET_CLIENT_LIST_STACKING > "$2/part.txt" && mv "$2/part.txt" "$2/stacking.txt"
        import -window root "$2/after-clicks.png"

        # The box answered, the File menu opens; photographed until the test has seen it.
        xdotool windowactivate --sync "$box" key Escape
        for i in $(seq 1 600); do
            xdotool search --onlyvisible --name "^Warning$" > /dev/null || break
            sleep 0.05
        done
        xdotool getwindowgeometry --shell "$main" > "$2/part.txt" && mv "$2/part.txt" "$2/main.txt"
        # A menu of a program without the keyboard closes at once: the window has it first, as the window
        # manager gives it back once the box has gone. The framework names its menus' windows "menu".
        # A press that opened no menu is made again once the window has the keyboard.
        for attempt in 1 2 3; do
            until [ "$(xdotool getactivewindow 2>/dev/null)" = "$main" ]; do sleep 0.05; done
            xdotool mousemove --sync --window "$main" 18 10 click 1
            timeout 20 xdotool search --sync --onlyvisible --name "^menu$" > /dev/null && break
        done
        xdotool search --onlyvisible --name "^menu$" > "$2/part.txt"; mv "$2/part.txt" "$2/menu-open.txt"

        # A click on the page beside the menu closes it.
        xdotool mousemove --sync "$x" "$y" click 1
        for i in $(seq 1 400); do
            xdotool search --onlyvisible --name "^menu$" > /dev/null || break
            sleep 0.05
        done
        xdotool search --onlyvisible --name "^menu$" > "$2/part.txt"; mv "$2/part.txt" "$2/menu-after.txt"

        # Nothing over it any more, the page takes the click.
        xdotool mousemove --sync "$x" "$y" click 1
        for i in $(seq 1 600); do [ -s "$2/opened.txt" ] && break; sleep 0.05; done
        kill -TERM "$program"
        for i in $(seq 1 50); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$program" 2>/dev/null
        wait "$program"
        exit 0
    )script";
    juce::ChildProcess display;
    // Here $3 is the broken project and $4 the page's address, which the script exports as
    // KZ_TEST_HOME_PAGE. The limit is 400 seconds, as this script walks through many steps, each
    // with its own waiting.
    ASSERT_TRUE (display.start (
        juce::StringArray{"timeout", "400", "xvfb-run", "-a", "-s", "-screen 0 1366x768x24", "bash", "-c",
                          script, "boxes", KZ_APP_BINARY, shots.getFullPathName(),
                          notAProject.getFullPathName(), juce::URL (page).toString (false)},
        0));
    // A function rather than a text, so a failure message shows the log as it stands at that
    // moment.
    const auto log = [&] { return shots.getChildFile ("program.log").loadFileAsString(); };
    const auto awaitFile = [&] (const juce::String& name)
    {
        // True only if the file is there: the wait also ends when the display has gone, and the
        // second look turns that case into a failure.
        return test_support::pumpMessagesUntil (
                   [&] { return shots.getChildFile (name).existsAsFile() || ! display.isRunning(); }) &&
               shots.getChildFile (name).existsAsFile();
    };

    // The program starts under a window manager, and shows its window and the box: a busy machine takes a while.
    const auto started = test_support::pumpMessagesUntil (
        [&] { return shots.getChildFile ("windows.txt").existsAsFile() || ! display.isRunning(); },
        test_support::waitLimitMs (3));
    // The stage file tells how far the start came: the window manager, the window or the box.
    ASSERT_TRUE (started && shots.getChildFile ("windows.txt").existsAsFile())
        << shots.getChildFile ("stage.txt").loadFileAsString() << "\n" << log() << "\n"
        << shots.getChildFile ("openbox.log").loadFileAsString();
    const auto windows = readShellValues (shots.getChildFile ("windows.txt"));
    // xdotool prints window ids in decimal while xprop prints them in hexadecimal, so they are
    // read as numbers and written as hex for comparison: 4194311 becomes 0x400007.
    const auto mainId = windows["MAIN"].getLargeIntValue();
    const auto boxId = windows["BOX"].getLargeIntValue();
    const auto properties = shots.getChildFile ("windows.txt").loadFileAsString();
    // This property on the box names the window it belongs to, and a window manager uses it to
    // keep the box above that window.
    EXPECT_TRUE (
        properties.contains ("WM_TRANSIENT_FOR(WINDOW): window id # 0x" + juce::String::toHexString (mainId)))
        << properties;
    EXPECT_TRUE (properties.contains ("_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_DIALOG"))
        << properties;

    // The page beside the box, once it shows.
    std::optional<juce::Point<int>> pageAt;
    juce::File lastShot;

    for (int i = 1; i <= 240 && ! pageAt.has_value(); ++i)
    {
        const auto shot = shots.getChildFile ("page-" + juce::String (i) + ".png");

        if (! awaitFile (shot.getFileName()))
            break;

        lastShot = shot;
        // Both rectangles are in screen coordinates, like the picture, so the point found can be
        // clicked without conversion.
        pageAt = pagePointBeside (juce::ImageFileFormat::loadFrom (shot), boundsIn (windows, "MAIN_"),
                                  boundsIn (windows, "BOX_"));
    }

    ASSERT_TRUE (pageAt.has_value()) << "the page never showed beside the box: " << lastShot.getFullPathName()
                                     << "\n"
                                     << log();
    // Written under another name and then renamed, since the script goes on as soon as page-at
    // exists and could otherwise read half a line.
    ASSERT_TRUE (shots.getChildFile ("part-at").replaceWithText (juce::String (pageAt->x) + " " +
                                                                 juce::String (pageAt->y) + "\n"));
    ASSERT_TRUE (shots.getChildFile ("part-at").moveFileTo (shots.getChildFile ("page-at")));

    // Above the window after the clicks: the list runs from the bottom of the stack to its top.
    ASSERT_TRUE (awaitFile ("stacking.txt")) << log();
    const auto stacking = shots.getChildFile ("stacking.txt").loadFileAsString();
    // The ids follow the # as a list separated by commas. Splitting at commas and spaces also
    // gives empty entries, which do not matter because just the order of the two ids is compared.
    const auto stacked =
        juce::StringArray::fromTokens (stacking.fromFirstOccurrenceOf ("#", false, false), ", \n", {});
    const auto mainAt = stacked.indexOf ("0x" + juce::String::toHexString (mainId));
    const auto boxAt = stacked.indexOf ("0x" + juce::String::toHexString (boxId));
    // Needed besides the next check: with the main window missing from the list its index is -1,
    // and any box that is listed would pass as being above it.
    EXPECT_GE (mainAt, 0) << stacking;
    EXPECT_GT (boxAt, mainAt) << "the window was raised over its box: " << stacking;

    // The script writes this file after menu-open.txt, so waiting for it covers both.
    ASSERT_TRUE (awaitFile ("menu-after.txt")) << log();
    // The search prints the ids of the visible menu windows and nothing when there are none, so
    // text here means an open menu and an empty file below a closed one.
    EXPECT_NE (shots.getChildFile ("menu-open.txt").loadFileAsString().trim(), "")
        << "the File menu never showed";
    EXPECT_EQ (shots.getChildFile ("menu-after.txt").loadFileAsString().trim(), "")
        << "the click on the page left the menu open";

    ASSERT_TRUE (
        test_support::pumpMessagesUntil ([&] { return opened.existsAsFile() || ! display.isRunning(); }))
        << log();
    // No stop marker is needed, as this script ends by itself after the last click. Waiting for
    // its end lets a late second opening still reach the file before it is read.
    EXPECT_TRUE (display.waitForProcessToFinish (test_support::waitLimitMs()));
    // Compares the whole file, so an opening by one of the three clicks beside the box, or by the
    // click that closed the menu, would add a line and fail.
    EXPECT_EQ (opened.loadFileAsString(), "https://example.invalid/away\n")
        << "the clicks behind the box and the menu opened nothing, the one after them the link once";
    test_support::expectNoAssertionFailures (shots.getChildFile ("program.log"));
}
