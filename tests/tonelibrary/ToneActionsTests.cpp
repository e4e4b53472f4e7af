/*
 * Tests the tone library's row actions through the driver as a user would use them. Edit and
 * Rename are checked to split a file name into artist and title. Saving a rename is checked to
 * clean the name, move the file and rebuild the list, and to leave things alone when the name is
 * taken or unchanged. Sharing is checked to mail the file, or show an alert when mail or the file
 * is missing. The fixture makes the tones on the device, opens the library and drives it;
 * parameterised suites run each case on a fresh fixture.
 */
#include <fstream>
#include <sstream>

#include "Editor/CHMMakerViewController.h"
#include "Media/CVMediaItem.h"
#include "ToneLibraryFixture.h"
#include "mail/MimeMessage.h"
#include "platform/foundation/PathUtilities.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/mail/MailComposeViewController.h"
#include "platform/mail/MailOutbox.h"
#include "platform/media/Player.h"
#include "platform/media/PlayerItem.h"
#include "platform/uikit/AlertView.h"
#include "platform/uikit/TextField.h"

namespace {

// A tone's name and the halves it reads back as.
struct NameCase {
    // The tone's path relative to the ringtone folder, and the artist and title it should read
    // back as.
    const char* file;
    const char* artist;
    const char* title;
};

// Names each case by its file in test output instead of printing its bytes.
void PrintTo(const NameCase& nameCase, std::ostream* os)
{
    *os << nameCase.file;
}

class ToneNameTest : public ToneLibraryFixture, public ::testing::WithParamInterface<NameCase> {
protected:
    void SetUp() override
    {
        ToneLibraryFixture::SetUp();
        addTone(GetParam().file);
        openLibrary();
        // Each case starts from a library listing exactly the one tone it added.
        ASSERT_EQ(library->fileList().size(), 1u);
    }

    void choose(std::string_view action)
    {
        ASSERT_TRUE(driver->pressRowButton(table(), row(0), "More"));
        ASSERT_TRUE(driver->chooseSheetButton(action));
        // Edit pushes a screen, so time is moved past the transition before the top screen is
        // read.
        driver->advance(kTransition);
    }
};

TEST_P(ToneNameTest, EditOpensTheEditorWithTheNameReadBack)
{
    choose("Edit");
    auto editor = driver->topScreenAs<CHMMakerViewController>();
    ASSERT_TRUE(editor);
    // Home screen, library and editor make three.
    EXPECT_EQ(navigation->viewControllers().size(), 3u) << "pushed over the tone library";
    const auto& item = editor->mediaItem();
    // The halves come from splitting at the first " - "; a name without one gives an empty artist.
    EXPECT_EQ(item->author(), GetParam().artist);
    EXPECT_EQ(item->title(), GetParam().title);
    EXPECT_EQ(item->assetURL(), ns::URL::fileURLWithPath(devicePath(GetParam().file)));
    // addTone makes no pictures unless asked, so the item carries no image.
    EXPECT_EQ(item->image(), nullptr);
    EXPECT_TRUE(exists(devicePath(GetParam().file))) << "Edit leaves the file alone";
}

TEST_P(ToneNameTest, RenameShowsTheHalvesInTheirFields)
{
    choose("Rename");
    auto alert = driver->visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Enter title & artist");
    EXPECT_EQ(alert->message(), std::optional<std::string>(""));
    EXPECT_EQ(alert->alertViewStyle(), ui::AlertViewStyleLoginAndPasswordInput);
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "Cancel");
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->firstOtherButtonIndex()), "Save");
    auto titleField = alert->textFieldAtIndex(0);
    auto artistField = alert->textFieldAtIndex(1);
    EXPECT_EQ(titleField->placeholder(), "Title");
    EXPECT_EQ(titleField->text(), GetParam().title);
    EXPECT_EQ(artistField->placeholder(), "Artist");
    EXPECT_EQ(artistField->text(), GetParam().artist);
    // The artist field shows its text in the clear even though this alert style's second field is
    // normally secure.
    EXPECT_FALSE(artistField->isSecureTextEntry()) << "the artist shows as typed";

    // Cancelling renames nothing: the file stays, and the list still has one tone.
    ASSERT_TRUE(driver->chooseAlertButton("Cancel"));
    EXPECT_TRUE(exists(devicePath(GetParam().file)));
    EXPECT_EQ(listedTitles().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Names, ToneNameTest,
    ::testing::Values(NameCase { "Band - Song.m4r", "Band", "Song" }, NameCase { "X - Y - Z.m4r", "X", "Y - Z" },
        NameCase { "Solo.m4r", "", "Solo" }, NameCase { "Sub/Up - Down.m4r", "Up", "Down" }));

// A rename: the tone, what is typed into the two fields, and the file it becomes.
struct RenameCase {
    // Names the test instance.
    const char* name;
    const char* file;
    std::optional<std::string_view> artist; // none: the field is left as it shows
    std::optional<std::string_view> title;
    // The file name expected in the ringtone folder after Save.
    const char* renamed;
};

void PrintTo(const RenameCase& renameCase, std::ostream* os)
{
    *os << renameCase.name;
}

class RenameTest : public ToneLibraryFixture, public ::testing::WithParamInterface<RenameCase> { };

TEST_P(RenameTest, SaveMovesTheToneToTheCleanedName)
{
    const auto& param = GetParam();
    // The tone is made with one picture, so its file is more than bare audio and the byte
    // comparison below covers that data too.
    addTone(param.file, 1.0, 1);
    // A second tone makes the list hold two, so the row is looked up by title and the other tone
    // must survive the rename.
    addTone("Other - Tone.m4r");
    // The bytes are read before the rename, so the moved file can be shown to hold them unchanged.
    const auto original = fixtures::readFile(hostPath(devicePath(param.file)));
    openLibrary();
    // The title as listed is the file's last component without ".m4r"; for example "Mine/Bell.m4r"
    // shows as "Bell".
    const auto shownTitle = ns::stringByReplacingOccurrencesOfString(ns::lastPathComponent(param.file), ".m4r", "");
    const long index = rowOf(shownTitle);
    ASSERT_GE(index, 0);

    ASSERT_TRUE(driver->pressRowButton(table(), row(index), "More"));
    ASSERT_TRUE(driver->chooseSheetButton("Rename"));
    if (param.title) {
        // Field 0 holds the title and field 1 the artist; a case without a value leaves what the
        // alert showed.
        ASSERT_TRUE(driver->fillAlertField(0, *param.title));
    }
    if (param.artist) {
        ASSERT_TRUE(driver->fillAlertField(1, *param.artist));
    }
    ASSERT_TRUE(driver->chooseAlertButton("Save"));

    EXPECT_FALSE(exists(devicePath(param.file)));
    ASSERT_TRUE(exists(devicePath(param.renamed)));
    EXPECT_EQ(fixtures::readFile(hostPath(devicePath(param.renamed))), original);
    // Drops the four characters of ".m4r": "Bells - Ding.m4r" becomes "Bells - Ding".
    const std::string renamedTitle = std::string(param.renamed).substr(0, std::string_view(param.renamed).size() - 4);
    auto listed = listedTitles();
    // The order of the rebuilt list is not part of the test, so both sides are sorted before
    // comparing.
    std::sort(listed.begin(), listed.end());
    auto expected = std::vector<std::string> { renamedTitle, "Other - Tone" };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
    auto shown = rowTitles();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, expected) << "the table shows the rebuilt list";
    // The entry at the new title's row points at the renamed file, not the old path.
    EXPECT_EQ(library->fileList()[static_cast<std::size_t>(rowOf(renamedTitle))]->path(), devicePath(param.renamed));
}

INSTANTIATE_TEST_SUITE_P(Names, RenameTest,
    ::testing::Values(RenameCase { "Cleaned", "Band - Song.m4r", "Rock/Pop", "Hello?", "Rock_Pop - Hello_.m4r" },
        RenameCase { "Ampersand", "Band - Song.m4r", "Salt & Pepper", "Don't Stop!", "Salt and Pepper - Don_t Stop_.m4r" },
        RenameCase { "NoSeparatorSavedAsShown", "Solo.m4r", std::nullopt, std::nullopt, " - Solo.m4r" },
        RenameCase { "BothEmpty", "Band - Song.m4r", "", "", " - .m4r" },
        RenameCase { "OutOfASubfolder", "Mine/Bell.m4r", "Bells", "Ding", "Bells - Ding.m4r" },
        RenameCase { "NoWayUp", "Band - Song.m4r", "..", "../x", "__ - ___x.m4r" },
        // A NUL would end the new name early: "Band - So" without ".m4r", never listed again.
        RenameCase { "NulInTheTitle", "Band - Song.m4r", "Band", std::string_view("So\0ng", 5), "Band - So_ng.m4r" },
        RenameCase { "ControlCharacters", "Band - Song.m4r", std::string_view("\0Band", 5), "Tab\tNew\n", "_Band - Tab_New_.m4r" }),
    [](const ::testing::TestParamInfo<RenameCase>& info) { return std::string(info.param.name); });

TEST_F(ToneLibraryFixture, RenameOntoAnExistingToneChangesNothing)
{
    addTone("A - One.m4r", 1.0);
    addTone("B - Two.m4r", 2.0);
    const auto one = fixtures::readFile(hostPath(devicePath("A - One.m4r")));
    const auto two = fixtures::readFile(hostPath(devicePath("B - Two.m4r")));
    openLibrary();
    const auto before = listedTitles();

    ASSERT_TRUE(driver->pressRowButton(table(), row(rowOf("A - One")), "More"));
    ASSERT_TRUE(driver->chooseSheetButton("Rename"));
    // Title "Two" and artist "B" make "B - Two", the other tone's name.
    ASSERT_TRUE(driver->fillAlertField(0, "Two"));
    ASSERT_TRUE(driver->fillAlertField(1, "B"));
    ASSERT_TRUE(driver->chooseAlertButton("Save"));

    // The taken name leaves both files' bytes and the list as they were.
    EXPECT_EQ(fixtures::readFile(hostPath(devicePath("A - One.m4r"))), one);
    EXPECT_EQ(fixtures::readFile(hostPath(devicePath("B - Two.m4r"))), two);
    EXPECT_EQ(listedTitles(), before);

    // Saving a tone's name unchanged leaves it as it is too.
    ASSERT_TRUE(driver->pressRowButton(table(), row(rowOf("B - Two")), "More"));
    ASSERT_TRUE(driver->chooseSheetButton("Rename"));
    ASSERT_TRUE(driver->chooseAlertButton("Save"));
    EXPECT_EQ(fixtures::readFile(hostPath(devicePath("B - Two.m4r"))), two);
    EXPECT_EQ(listedTitles(), before);
}

TEST_F(ToneLibraryFixture, AToneWhoseNameIsNotUTF8PlaysAndOpensInTheEditor)
{
    // The name is not valid UTF-8, which is what the next line checks.
    const std::string name = "Caf\xE9 - Chanson"; // Latin-1, as an older system wrote it
    ASSERT_FALSE(ns::isValidUTF8(name));
    addTone(name + ".m4r", 1.0);
    openLibrary();
    ASSERT_EQ(library->fileList().size(), 1u);

    ASSERT_TRUE(driver->tapRow(table(), row(0)));
    ASSERT_TRUE(library->player());
    EXPECT_TRUE(library->player()->isPlaying());
    // A second tap on the playing row stops it.
    ASSERT_TRUE(driver->tapRow(table(), row(0))) << "stops it";

    ASSERT_TRUE(driver->pressRowButton(table(), row(0), "More"));
    ASSERT_TRUE(driver->chooseSheetButton("Edit"));
    driver->advance(kTransition);
    auto editor = driver->topScreenAs<CHMMakerViewController>();
    ASSERT_TRUE(editor);
    // The editor loads its item on the run loop, so time runs until its player leaves the unknown
    // status.
    ASSERT_TRUE(driver->runUntil([&] { return editor->player()->status() != av::PlayerStatus::Unknown; }));
    EXPECT_EQ(editor->player()->status(), av::PlayerStatus::ReadyToPlay);
    // The tone was made 1.0 second long; 0.05 seconds either way is allowed.
    EXPECT_NEAR(editor->player()->currentItem()->duration().seconds(), 1.0, 0.05);
}

class ShareTest : public ToneLibraryFixture {
protected:
    void SetUp() override
    {
        // Two tones, so Share must attach the chosen one and not the other.
        ToneLibraryFixture::SetUp();
        addTone("Band - Song.m4r", 2.0);
        addTone("Other - Tone.m4r", 1.0);
        openLibrary();
    }

    static std::vector<std::filesystem::path> outboxFiles()
    {
        std::vector<std::filesystem::path> files;
        std::error_code ec;
        // The error_code overload returns an empty list instead of throwing when the outbox folder
        // is missing.
        for (const auto& entry : std::filesystem::directory_iterator(*mf::MailOutbox::folder(), ec))
            files.push_back(entry.path());
        return files;
    }

    void share(std::string_view title)
    {
        ASSERT_TRUE(driver->pressRowButton(table(), row(rowOf(title)), "More"));
        ASSERT_TRUE(driver->chooseSheetButton("Share"));
        driver->advance(kTransition);
    }
};

TEST_F(ShareTest, MailsTheToneAsAnAACAttachmentUnderItsFileName)
{
    // Playing another tone first shows whether the composer's appearance stops it.
    ASSERT_TRUE(driver->tapRow(table(), row(rowOf("Other - Tone"))));
    auto player = library->player();
    share("Band - Song");

    auto composer = std::dynamic_pointer_cast<mf::MailComposeViewController>(driver->presentedScreen());
    ASSERT_TRUE(composer);
    EXPECT_FALSE(player->isPlaying()) << "the composer covers the screen, which stops the tone";
    EXPECT_EQ(composer->subject(), "Check out these cool ringtones I got with Corvchime!");
    EXPECT_TRUE(composer->toRecipients().empty());
    EXPECT_TRUE(composer->messageBody().empty());

    // The recipient is typed into the composer's to field, as a user would.
    ASSERT_TRUE(driver->typeText(composer->toField(), "friend@example.org"));
    ASSERT_TRUE(driver->tap("Send"));
    driver->advance(kTransition);
    EXPECT_EQ(driver->presentedScreen(), nullptr) << "the screen dismisses the composer";
    EXPECT_EQ(driver->topScreen(), library);

    auto files = outboxFiles();
    ASSERT_EQ(files.size(), 1u);
    std::ifstream in(files[0], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto mail = MimeEntity::parse(text.str());
    EXPECT_EQ(mail.header("To"), "friend@example.org");
    EXPECT_EQ(mail.header("Subject"), "Check out these cool ringtones I got with Corvchime!");
    // The second part is the tone, named by its file name and holding exactly the file's bytes.
    ASSERT_EQ(mail.parts.size(), 2u);
    EXPECT_EQ(mail.parts[1].header("Content-Type"), "audio/aac; name=\"Band - Song.m4r\"");
    EXPECT_EQ(mail.parts[1].headerParameter("Content-Disposition", "filename"), "Band - Song.m4r");
    EXPECT_EQ(mail.parts[1].decodedBody(), fixtures::readFile(hostPath(devicePath("Band - Song.m4r"))));
}

TEST_F(ShareTest, CancellingTheMailJustDismissesIt)
{
    share("Band - Song");
    ASSERT_TRUE(driver->presentedScreen());
    ASSERT_TRUE(driver->tap("Cancel"));
    driver->advance(kTransition);
    EXPECT_EQ(driver->presentedScreen(), nullptr);
    EXPECT_EQ(driver->topScreen(), library);
    EXPECT_EQ(driver->visibleAlert(), nullptr);
    // Cancelling writes nothing to the outbox.
    EXPECT_TRUE(outboxFiles().empty());
}

TEST_F(ShareTest, WithoutMailTheScreenSaysSo)
{
    // With the outbox key stored as an empty string, Share is expected to show an alert rather
    // than a composer.
    ns::UserDefaults::standard().setObjectForKey("", std::string(mf::MailOutbox::kOutboxKey));
    share("Band - Song");
    EXPECT_EQ(driver->presentedScreen(), nullptr);
    auto alert = driver->visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Cannot Send Mail");
    EXPECT_EQ(alert->message(), "Mail is not set up on this device.");
    ASSERT_TRUE(driver->chooseAlertButton("OK"));
    EXPECT_EQ(driver->visibleAlert(), nullptr);
    EXPECT_EQ(driver->topScreen(), library);
}

// A tone that can no longer be read by the time it is shared: gone, or a folder in its place.
class UnreadableShareTest : public ShareTest, public ::testing::WithParamInterface<const char*> { };

TEST_P(UnreadableShareTest, AToneThatCannotBeReadIsNotMailedAndTheScreenSaysSo)
{
    const auto path = hostPath(devicePath("Band - Song.m4r"));
    // The file is removed after the library listed it, so the row still offers Share.
    std::filesystem::remove(path);
    if (std::string_view(GetParam()) == "FolderInItsPlace")
        std::filesystem::create_directory(path);
    share("Band - Song");

    EXPECT_EQ(driver->presentedScreen(), nullptr) << "no composer";
    auto alert = driver->visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Cannot Send Mail");
    // The message names the tone by its title, inside curly quotes.
    EXPECT_EQ(alert->message(), "The tone \u201cBand - Song\u201d could not be read.");
    ASSERT_TRUE(driver->chooseAlertButton("OK"));
    EXPECT_EQ(driver->visibleAlert(), nullptr);
    EXPECT_EQ(driver->topScreen(), library);
    EXPECT_TRUE(outboxFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(Share, UnreadableShareTest, ::testing::Values("Gone", "FolderInItsPlace"));

TEST_F(ToneLibraryFixture, BackFromTheEditorAfterASaveListsTheNewTone)
{
    // Creates the device's standard folders before the editor saves into the ringtone folder.
    ASSERT_TRUE(ns::DeviceRoot::createStandardFolders());
    addTone("Solo.m4r", 12.0);
    openLibrary();
    ASSERT_EQ(listedTitles(), std::vector<std::string> { "Solo" });

    ASSERT_TRUE(driver->pressRowButton(table(), row(0), "More"));
    ASSERT_TRUE(driver->chooseSheetButton("Edit"));
    driver->advance(kTransition);
    auto editor = driver->topScreenAs<CHMMakerViewController>();
    ASSERT_TRUE(editor);
    // Save is tapped only once the editor has worked out where playback ends, which shows the tone
    // has loaded.
    ASSERT_TRUE(driver->runUntil([&] { return editor->playbackEndTime() > 0; }));

    // A name without " - " comes back from the editor as " - Solo", a tone of its own.
    ASSERT_TRUE(driver->tap("Save"));
    // Saving runs on the run loop, so time runs until the new file shows up on the host.
    ASSERT_TRUE(driver->runUntil([] { return std::filesystem::exists(*ns::DeviceRoot::hostPath("/Library/Ringtones/ - Solo.m4r")); }));
    // Five more seconds let any work left after the save finish before going back.
    driver->advance(5.0);
    // Drops the test's reference to the editor before it is popped.
    editor = nullptr;
    ASSERT_TRUE(driver->tap("Back"));
    driver->advance(kTransition);

    ASSERT_EQ(driver->topScreen(), library);
    auto listed = listedTitles();
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string> { " - Solo", "Solo" }));
    auto shown = rowTitles();
    std::sort(shown.begin(), shown.end());
    // The rows show the same titles as the rebuilt list, so the table was reloaded on the way
    // back.
    EXPECT_EQ(shown, listed);
    EXPECT_FALSE(navigation->isNavigationBarHidden()) << "the library shows the bar the editor hid";
}

}
