/*
 * Covers the way from start arguments to opened files or a sign-in redirect. A second start folds
 * its arguments into one text, which the running instance takes apart and acts on, while a first
 * start walks through its argument list directly. The text functions are checked with tables of
 * input and expected output. The window tests look at the fixture's list of opened files and at
 * the error log.
 */
#include "app/LaunchArguments.h"
#include "foundation/errors/ErrorLog.h"
#include "model/ProjectFile.h"
#include "support/app/ShellFixture.h"

namespace
{
using LaunchArgumentsTest = test_support::ShellFixture;

/** The bytes as the framework keeps an argument it was started with: unchanged, even where they are
    not UTF-8. */
juce::String notUtf8 (const char* bytes)
{
    return juce::String (juce::CharPointer_UTF8 (bytes));
}

// Expected texts with non-ASCII bytes need explicit decoding, as JUCE's plain char constructor is
// meant for ASCII only.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}
} // namespace

// All quotes at both ends go, so a lone quote becomes empty, but a space outside them shields
// them. The callback test is case-sensitive and looks at the very first character, so surrounding
// quotes have to be removed before it.
TEST (LaunchArguments, QuotesGoOnlyFromTheEnds)
{
    const std::pair<const char*, const char*> cases[] = {
        {"\"/a b/c.kov4r\"", "/a b/c.kov4r"},
        {"\"\"x\"\"", "x"},
        {"a\"b", "a\"b"},
        {"\"", ""},
        {"", ""},
        {" \"x\" ", " \"x\" "},
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (launch::withoutSurroundingQuotes (text), expected) << text;

    EXPECT_TRUE (launch::isSignInCallback ("kovra4stems://auth/callback?code=1&state=2"));
    EXPECT_FALSE (launch::isSignInCallback ("KOVRA4STEMS://auth/callback?code=1"));
    EXPECT_FALSE (launch::isSignInCallback (" kovra4stems://auth/callback"));
}

// Relative paths are resolved against the sender's folder, and a result is quoted only if it
// contains a space. The folder itself has one, so song.kov4r comes out quoted, while
// ../other/b.kov4r leaves that folder and stays bare. Paths starting with a tilde and callbacks
// pass through unchanged, and several arguments are joined by a space.
TEST (LaunchArguments, SecondStartSendsPathsMadeAbsoluteAgainstItsOwnWorkingFolder)
{
    const juce::File here ("/home/user/my songs");
    const juce::String callback = "kovra4stems://auth/callback?code=abc&state=xyz";

    // Each invalid byte becomes one replacement character: e9 a9 ff yields three. In the last row
    // c3 a9 is a valid pair and survives, and only the trailing c3 is replaced.
    const std::pair<juce::StringArray, juce::String> cases[] = {
        {{}, ""},
        {{"song.kov4r"}, "\"/home/user/my songs/song.kov4r\""},
        {{"../other/b.kov4r"}, "/home/user/other/b.kov4r"},
        {{"./sub/c d.kov4r"}, "\"/home/user/my songs/sub/c d.kov4r\""},
        {{"/abs/e.kov4r"}, "/abs/e.kov4r"},
        {{"/abs/f g.kov4r"}, "\"/abs/f g.kov4r\""},
        {{"~/h.kov4r"}, "~/h.kov4r"},
        {{callback}, callback},
        {{callback.quoted()}, callback.quoted()},
        {{"a.kov4r", "/b.kov4r"}, "\"/home/user/my songs/a.kov4r\" /b.kov4r"},
        // Names in another encoding ("Café" in Latin-1) arrive as UTF-8 text that shows where they were.
        {{notUtf8 ("/abs/Caf\xe9/i.kov4r")}, utf8 ("/abs/Caf\xef\xbf\xbd/i.kov4r")},
        {{notUtf8 ("Caf\xe9\xa9\xff.kov4r")},
         utf8 ("\"/home/user/my songs/Caf\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd.kov4r\"")},
        {{notUtf8 ("kovra4stems://auth/callback?code=\xc3\xa9\xc3")},
         utf8 ("kovra4stems://auth/callback?code=\xc3\xa9\xef\xbf\xbd")},
    };

    for (const auto& [arguments, expected] : cases)
        EXPECT_EQ (launch::textForRunningInstance (arguments, here), expected)
            << arguments.joinIntoString ("|");
}

TEST_F (LaunchArgumentsTest, SecondStartOpensAnExistingFileOrCompletesTheSignIn)
{
    const auto folder = test_support::getTemporaryHome().getChildFile ("my songs");
    const auto project = folder.getChildFile ("a song.kov4r");
    ASSERT_TRUE (project.create());
    auto window = makeWindow();

    // None of these names an existing file: an empty text, a folder, a missing file, and two
    // unquoted paths, which together do not count as two files.
    for (const auto& text :
         {juce::String(), folder.getFullPathName(), folder.getChildFile ("gone.kov4r").getFullPathName(),
          project.getFullPathName() + " " + project.getFullPathName()})
        launch::handOverToWindow (text, *window);

    EXPECT_TRUE (state->opened.isEmpty());

    launch::handOverToWindow (project.getFullPathName().quoted(), *window);
    EXPECT_EQ (state->opened, juce::Array<juce::File> ({project}));

    // No sign-in was started here, so the redirect ends in the log-in failure, recorded in the error log.
    launch::handOverToWindow ("\"kovra4stems://auth/callback?code=abc&state=xyz\"", *window);
    // The count stays at one, so the quoted callback was recognised as a redirect and not opened
    // as a file.
    EXPECT_EQ (state->opened.size(), 1);
    EXPECT_TRUE (error_handler::readErrorLog().contains ("No sign-in is in progress"));
}

// The replacement character means the path can no longer match the file on disk. Unlike a merely
// missing file, this must leave an entry in the error log.
TEST_F (LaunchArgumentsTest, SecondStartWithANameThatWasNotUtf8IsReportedNotIgnored)
{
    auto window = makeWindow();
    // The path is absolute, so the empty working folder plays no part.
    const auto handedOver = launch::textForRunningInstance ({notUtf8 ("/home/user/Caf\xe9/song.kov4r")}, {});

    launch::handOverToWindow (handedOver, *window);

    EXPECT_TRUE (state->opened.isEmpty());
    EXPECT_TRUE (
        error_handler::readErrorLog().contains (model::ProjectFile::unrepresentablePath().inEnglish()))
        << error_handler::readErrorLog();
}

TEST_F (LaunchArgumentsTest, StartArgumentsOpenExistingFilesInOrder)
{
    const auto home = test_support::getTemporaryHome();
    const auto first = home.getChildFile ("first.kov4r");
    const auto second = home.getChildFile ("second.wav");
    ASSERT_TRUE (first.create());
    ASSERT_TRUE (second.create());
    auto window = makeWindow();

    // Files open in argument order, not by name or type, so second.wav comes first. The folder and
    // the missing file are skipped.
    launch::openStartArguments ({second.getFullPathName(), home.getFullPathName(),
                                 "kovra4stems://auth/callback?code=abc",
                                 home.getChildFile ("none").getFullPathName(), first.getFullPathName()},
                                *window);

    EXPECT_EQ (state->opened, juce::Array<juce::File> ({second, first}));
    // A callback among the start arguments is passed over. Had it been handled as in the
    // second-start test, the log would mention a sign-in.
    EXPECT_FALSE (error_handler::readErrorLog().contains ("sign-in"));
}
