#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QImage>
#include <QImageReader>

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The pictures the program reads, checked in the compiled resources against the one list that also drives their
// rendering (resources/images/icons.txt).
namespace {

struct Picture {
    QString path; // resource path, ":/resources/images/..."
    int size;
    std::string source;
    std::string palette; // the palette actually applied (dark_<name> in the dark folder where the list has one)
    std::string theme;
};

struct ImageList {
    std::vector<Picture> pictures;
    std::set<std::string> palettes;
};

ImageList readList() {
    ImageList list;
    std::ifstream in(OSTREL_IMAGES_LIST);
    EXPECT_TRUE(in) << "cannot read " << OSTREL_IMAGES_LIST;
    std::vector<std::vector<std::string>> icons;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string w; words >> w;) {
            fields.push_back(w);
        }
        if (fields.size() >= 2 && fields[0] == "palette") {
            list.palettes.insert(fields[1]);
        } else if (fields.size() == 6 && fields[0] == "icon") {
            icons.push_back(fields);
        }
    }
    for (const auto& f : icons) {
        std::istringstream themes(f[5]);
        for (std::string theme; std::getline(themes, theme, ',');) {
            const std::string folder = theme == "root" ? "" : theme + "/";
            std::string palette = f[4];
            if (theme == "dark" && list.palettes.count("dark_" + palette)) {
                palette = "dark_" + palette;
            }
            list.pictures.push_back(
                {QString::fromStdString(":/resources/images/" + folder + f[1]), std::stoi(f[2]), f[3], palette, theme});
        }
    }
    return list;
}

bool hasVisiblePixel(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(argb.pixel(x, y)) > 0) {
                return true;
            }
        }
    }
    return false;
}

// Reads every image of the file (an .ico holds several) and returns the largest.
QImage largestImage(const QString& path, QString& error) {
    QImageReader reader(path);
    QImage largest;
    do {
        QImage image = reader.read();
        if (image.isNull()) {
            error = reader.errorString();
            return {};
        }
        if (image.width() > largest.width()) {
            largest = image;
        }
    } while (reader.jumpToNextImage());
    return largest;
}

class ImageResources : public testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_images_qt";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) {
            app = std::make_unique<QCoreApplication>(argc, argv); // the .ico reader is a plugin
        }
        list = readList();
    }
    // Before static destruction: Qt's own globals are gone by then.
    static void TearDownTestSuite() { app.reset(); }
    static inline std::unique_ptr<QCoreApplication> app;
    static inline ImageList list;
};

TEST_F(ImageResources, EveryListedPictureIsCompiledInReadableAtItsSize) {
    ASSERT_FALSE(list.pictures.empty());
    for (const auto& p : list.pictures) {
        SCOPED_TRACE(p.path.toStdString());
        QString error;
        const QImage image = largestImage(p.path, error);
        ASSERT_FALSE(image.isNull()) << error.toStdString();
        EXPECT_EQ(image.width(), p.size);
        EXPECT_EQ(image.height(), p.size);
        // "blank" keeps a row's place and must show nothing; every other picture must show something.
        EXPECT_EQ(hasVisiblePixel(image), p.source != "blank");
    }
}

TEST_F(ImageResources, TheFoldersHoldTheThemePicturesAndNothingElse) {
    std::set<QString> listed;
    std::map<std::string, int> perTheme;
    for (const auto& p : list.pictures) {
        listed.insert(p.path);
        ++perTheme[p.theme];
    }
    EXPECT_EQ(listed.size(), list.pictures.size()) << "a picture is listed twice";
    // The light theme names 118 files; the dark folder lacks the two C-block tool pictures.
    EXPECT_EQ(perTheme["light"], 118);
    EXPECT_EQ(perTheme["dark"], 116);
    EXPECT_TRUE(listed.count(":/resources/images/app.ico"));
    EXPECT_TRUE(listed.count(":/resources/images/dark/unfolded.png"));
    EXPECT_TRUE(listed.count(":/resources/images/dark/unfolded_selected.png"));
    EXPECT_FALSE(listed.count(":/resources/images/dark/sch_c_blue.png"));

    std::set<QString> compiled;
    QDirIterator it(":/resources/images", QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        compiled.insert(it.next());
    }
    EXPECT_EQ(compiled, listed);
}

// Within a theme, variants are one drawing under different palettes: a palette whose colours miss the drawing's
// would leave a variant identical to its sibling (a selected row drawn like an unselected one).
TEST_F(ImageResources, EachPaletteOfOneDrawingGivesADifferentPicture) {
    // theme + source -> palette -> one picture
    std::map<std::string, std::map<std::string, const Picture*>> bySource;
    for (const auto& p : list.pictures) {
        bySource[p.theme + "/" + p.source].emplace(p.palette, &p);
    }
    int compared = 0;
    for (const auto& [source, variants] : bySource) {
        for (auto a = variants.begin(); a != variants.end(); ++a) {
            for (auto b = std::next(a); b != variants.end(); ++b) {
                SCOPED_TRACE(a->second->path.toStdString() + " vs " + b->second->path.toStdString());
                QString error;
                QImage first = largestImage(a->second->path, error).convertToFormat(QImage::Format_ARGB32);
                QImage second = largestImage(b->second->path, error).convertToFormat(QImage::Format_ARGB32);
                const int side = std::min(first.width(), second.width());
                first = first.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                second = second.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                EXPECT_NE(first, second) << "the palettes " << a->first << " and " << b->first
                                         << " draw the same picture";
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 100);
}

} // namespace
