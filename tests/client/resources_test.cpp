// Resource catalogue numbering, archive error reports and the definition tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/resources/definitions.h"
#include "client/resources/resources.h"
#include "common/base/error_report.h"
#include "common/base/utils.h"

namespace fs = std::filesystem;

namespace {

// One file to be packed: its name in the archive and its bytes. Its place in the list passed to
// make_archive is its entry number in the archive.
struct Entry {
    std::string name, data;
};

// Gives each test a folder of its own and points the global data_path at a Data.zpk inside it. No
// archive exists until make_archive is called, which lets tests try the missing archive too.
class ResourcesTest : public ::testing::Test {
  protected:
    fs::path dir;
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        dir = fs::temp_directory_path() / ("vlm_resources_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        data_path = (dir / "Data.zpk").string();
    }
    void TearDown() override {
        // The archive is closed before the folder that holds it is removed.
        resources_close_archive();
        fs::remove_all(dir);
    }
    void make_archive(const std::vector<Entry>& entries) {
        // These arrays only point into the strings of entries, which therefore have to live until
        // packager_create returns. Sizes are passed separately, so contents may hold zero bytes,
        // as the binary tables do.
        std::vector<const char*> names;
        std::vector<const void*> datas;
        std::vector<uint32_t> sizes;
        for (const Entry& e : entries) {
            names.push_back(e.name.c_str());
            datas.push_back(e.data.data());
            sizes.push_back(uint32_t(e.data.size()));
        }
        ASSERT_EQ(packager_create(data_path.c_str(), PACKAGER_DEFAULT_KEY, uint32_t(entries.size()),
                                  names.data(), datas.data(), sizes.data(), 0),
                  PACKAGER_SUCCESS);
    }
    // Opens the archive and returns the error reports it produced.
    std::vector<s_error_report> open(bool expect_ok = true) {
        // The capture has to begin before the archive is opened, since the reports are raised
        // during that call.
        utils_error_capture_begin();
        EXPECT_EQ(resources_open_archive(), expect_ok);
        return utils_error_capture_end();
    }
};

std::string zpk_report(const std::string& file, const std::string& result) {
    return utils_error_text("Gestionnaire ZPK", "Fichier > " + file + "\r\nErr ID > " + result);
}

TEST_F(ResourcesTest, CatalogueNumbersEachCategoryInLineOrder) {
    // Entry numbers follow the archive order: FilesTable.txt is 0, a.tex 1, b.tex 2, f.dat 3 and
    // s.wav 4. The XYZ line belongs to no category and takes no number, even though it names a
    // file that exists.
    make_archive({{"FilesTable.txt", "TEX a.tex\r\nDAT f.dat\r\nXYZ a.tex\r\nTEX b.tex\r\nSFX s.wav"},
                  {"a.tex", "A"},
                  {"b.tex", "B"},
                  {"f.dat", "F"},
                  {"s.wav", "S"}});
    EXPECT_TRUE(open().empty());
    EXPECT_EQ(tex_files, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(dat_files, (std::vector<int32_t>{3}));
    EXPECT_EQ(sfx_files, (std::vector<int32_t>{4})); // last line without CR LF still counts
    // The argument is the texture's number within its category, the result the archive entry:
    // texture 1 is b.tex, entry 2. Numbers outside the list, negative ones included, give -1.
    EXPECT_EQ(resources_texture_entry(1), 2);
    EXPECT_EQ(resources_texture_entry(2), -1);
    EXPECT_EQ(resources_texture_entry(-1), -1);
}

TEST_F(ResourcesTest, MissingNameIsReportedOncePerLineAndKeepsLaterNumbering) {
    make_archive({{"FilesTable.txt", "TEX gone.tex\r\nTEX gone.tex\r\nTEX b.tex\r\n"}, {"b.tex", "B"}});
    std::vector<s_error_report> reports = open();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].caption, "Velmora Online");
    EXPECT_EQ(reports[0].text, zpk_report("gone.tex", "FILE NOT FOUND"));
    // Each missing name holds its place with -1, so b.tex stays texture 2 as the table's line
    // order has it. Reading such an entry fails and leaves the caller to handle it.
    EXPECT_EQ(tex_files, (std::vector<int32_t>{-1, -1, 1}));
    packager_memory mem;
    EXPECT_FALSE(resources_read_entry(resources_texture_entry(0), mem));
}

TEST_F(ResourcesTest, CategoryWithoutANameIsAMissingEntryAndKeepsLaterNumbering) {
    // "TEX" alone and "TEX " each take a number; "TE" is no category at all.
    make_archive({{"FilesTable.txt", "TEX a.tex\r\nTEX\r\nTEX \r\nTE\r\nTEX b.tex\r\nDAT\r\nDAT f.dat\r\n"},
                  {"a.tex", "A"},
                  {"b.tex", "B"},
                  {"f.dat", "F"}});
    std::vector<s_error_report> reports = open();
    // The two nameless TEX lines take numbers 1 and 2, which leaves b.tex at 3; DAT counts
    // separately, so f.dat is number 1 there.
    EXPECT_EQ(tex_files, (std::vector<int32_t>{1, -1, -1, 2}));
    EXPECT_EQ(dat_files, (std::vector<int32_t>{-1, 3}));
    ASSERT_EQ(reports.size(), 3u); // one per nameless line
    for (const s_error_report& r : reports)
        EXPECT_EQ(r.text, zpk_report("", "FILE NOT FOUND"));
}

TEST_F(ResourcesTest, AnAccentedInstallPathIsReportedInWindows1252) {
    // The system names folders in UTF-8; the report, like every text of the game, is Windows-1252.
    fs::create_directories(dir / "Donn\xC3\xA9"
                                 "es");
    data_path = (dir /
                 "Donn\xC3\xA9"
                 "es" /
                 "Data.zpk")
                    .string();
    // The folder exists but holds no archive, so opening fails and the report has to quote the
    // path, with the two UTF-8 bytes C3 A9 turned into the single byte E9.
    std::vector<s_error_report> reports = open(false);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, zpk_report(dir.string() + "/Donn\xE9"
                                                         "es/Data.zpk",
                                          "PACKAGE NOT FOUND"));
}

TEST_F(ResourcesTest, ArchiveErrorsNameTheFileAndTheResult) {
    std::vector<s_error_report> reports = open(false);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, zpk_report(data_path, "PACKAGE NOT FOUND"));

    make_archive({{"other.txt", "x"}});
    // An archive without FilesTable.txt still opens successfully; the lack is reported once and
    // the catalogue stays empty.
    reports = open(true);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, zpk_report("FilesTable.txt", "FILE NOT FOUND"));
    EXPECT_TRUE(tex_files.empty());
}

TEST_F(ResourcesTest, InitPathsCreatesMissingCacheFolders) {
    const char* argv[] = {"/nonexistent/VLMClient"};
    // The folder of argv[0] decides where the paths point, so it is replaced by a name inside the
    // test's folder. No such program has to exist.
    std::string exe = (dir / "VLMClient").string();
    argv[0] = exe.c_str();
    utils_set_command_line(1, argv);
    fs::create_directories(dir / "Cache");
    resources_init_paths();
    EXPECT_TRUE(fs::is_directory(dir / "Cache" / "Avatars"));
    EXPECT_TRUE(fs::is_directory(dir / "Cache" / "Emblems"));
    EXPECT_EQ(data_path, (dir / "Data.zpk").string());
}

// Little-endian table writer for the definition tests.
struct Table {
    std::string bytes;
    // Appends the n lowest bytes of v, lowest first: u(300, 2) gives 2C 01.
    Table& u(uint32_t v, int n) {
        for (int i = 0; i < n; i++)
            bytes += char((v >> (8 * i)) & 0xFF);
        return *this;
    }
    Table& s(const std::string& t, int length_bytes) {
        // The comma expression runs left to right, so the length is appended before the text.
        // There is no terminating zero; an empty text is just its length bytes.
        return u(uint32_t(t.size()), length_bytes), bytes += t, *this;
    }
};

TEST_F(ResourcesTest, DefinitionsReadRecordsAndStopAtAShortTable) {
    Table cards;
    // Fields in order: name, category, skill id, picture sheet, and the picture's two coordinates
    // in four bytes each.
    cards.s("Dragon", 1).u(7, 1).u(12, 2).u(3, 1).u(86, 4).u(104, 4);
    cards.s("", 1).u(1, 1).u(0, 2).u(0, 1).u(1, 4).u(1, 4); // empty name: next field follows at once
    cards.s("Coupé", 1).u(2, 1);                            // cut short
    Table skills;
    skills.u(12, 2).s("Rage", 1).u(1, 1).s("Frappe deux fois.", 2);
    Table items;
    items.u(300, 2).s("Potion", 1).u(2, 1).u(1, 1).u(40, 4).u(80, 4).s("Soigne.", 2);
    // The loaders take no argument; they find their tables by DAT number. The four empty files
    // occupy numbers 0 to 3, so cards, skills and items are 4, 5 and 6.
    make_archive({{"FilesTable.txt", "DAT f0\r\nDAT f1\r\nDAT f2\r\nDAT f3\r\nDAT c\r\nDAT s\r\nDAT i\r\n"},
                  {"f0", ""},
                  {"f1", ""},
                  {"f2", ""},
                  {"f3", ""},
                  {"c", cards.bytes},
                  {"s", skills.bytes},
                  {"i", items.bytes}});
    open();
    definitions_load_cards();
    definitions_load_skills();
    definitions_load_items();

    // Entry 0 is built in, so the first record of the file becomes entry 1.
    EXPECT_EQ(card_definitions[0].name, "Dos");
    EXPECT_EQ(card_definitions[0].picture_x, -1);
    EXPECT_EQ(card_definitions[1].name, "Dragon");
    EXPECT_EQ(card_definitions[1].category, 7);
    EXPECT_EQ(card_definitions[1].skill_id, 12);
    EXPECT_EQ(card_definitions[1].sheet, 3);
    EXPECT_EQ(card_definitions[1].picture_x, 86);
    EXPECT_EQ(card_definitions[1].picture_y, 104);
    EXPECT_EQ(card_definitions[2].name, "");
    EXPECT_EQ(card_definitions[2].picture_y, 1);
    EXPECT_EQ(card_definitions[3].name, ""); // the cut record is not taken

    // skill_index turns the identifier used in the data, 12, into a position in the table.
    EXPECT_EQ(skill_definitions[skill_index(12)].name, "Rage");
    EXPECT_EQ(skill_definitions[1].description, "Frappe deux fois.");
    EXPECT_EQ(item_definitions[item_index(300)].description, "Soigne.");
    EXPECT_EQ(item_definitions[1].picture_y, 80);

    // Unknown or zero identifiers fall back to the built-in entry 0.
    for (uint16_t id : {0, 13, 999}) {
        EXPECT_EQ(skill_definitions[skill_index(id)].name, "Aucune") << id;
        EXPECT_EQ(item_definitions[item_index(id)].name, "Aucun") << id;
    }
}

TEST(DefinitionsParse, TruncatedTablesAreNeverReadPastTheirEnd) {
    Table t;
    for (int i = 0; i < 100; i++)
        t.s("Carte", 1).u(1, 1).u(0, 2).u(0, 1).u(0, 4).u(0, 4);
    // A step of 7 shares no factor with the 18-byte record, so the cuts fall at every position
    // within a record. A cut at 35 leaves one whole record, and the 17 bytes after it are not
    // counted.
    for (size_t cut = 0; cut <= t.bytes.size(); cut += 7) {
        // A heap copy of exactly `cut` bytes lets the sanitizer catch any read past the end.
        std::vector<uint8_t> data(t.bytes.begin(), t.bytes.begin() + long(cut));
        int records = definitions_parse_cards(data.data(), data.size());
        EXPECT_EQ(records, int(cut / 18)) << cut; // 18 bytes a record
    }
    std::vector<uint8_t> huge_length = {0xFF};
    // Skill and item records open with a two-byte identifier, so a single byte already ends the
    // table and no record is counted.
    EXPECT_EQ(definitions_parse_skills(huge_length.data(), huge_length.size()), 0);
    EXPECT_EQ(definitions_parse_items(huge_length.data(), huge_length.size()), 0);
}

} // namespace
