// The template merge: fields, value rendering, the preview colours and the pricing sections.

#include "testmain.h"

#include "documents/templatemerge.h"

using namespace Documents;

// The merge is tested through free functions and plain value types, so each slot builds its input,
// calls one function and compares the returned text; no state is kept between slots.
class TestTemplateMerge : public QObject
{
    Q_OBJECT

private slots:
    void rendersValues_data();
    void rendersValues();
    void previewColoursOnlyChangeableValues_data();
    void previewColoursOnlyChangeableValues();
    void replacesExactFieldNamesOnly();
    void previewColoursFilledInTexts();
    void removesPricingSections_data();
    void removesPricingSections();
    void worksheetPreviewShowsSampleRow();
    void cleansTypedValues_data();
    void cleansTypedValues();
    void checksLogoAddresses_data();
    void checksLogoAddresses();
};

void TestTemplateMerge::rendersValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("rendered");

    // Each row gives the typed value and the HTML expected from renderValue, with the field name
    // fixed and the preview off.
    QTest::newRow("plain") << "Ro Rovevi Div"_s
                           << "Ro Rovevi Div"_s;
    // The <br> survives while <b> and </b> are dropped, and the "&" becomes "&amp;": only the line
    // break tag is kept from typed markup.
    QTest::newRow("line break, bold, ampersand") << "Smith & Sons<br><b>Blinds</b>"_s
                                                 << "Smith &amp; Sons<br>Blinds"_s;
    QTest::newRow("typed line feeds") << "a\nb\r\nc"_s
                                      << "a<br>b<br>c"_s;
    QTest::newRow("markup is escaped") << "<script>alert(\"x\")</script>"_s
                                       << "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;"_s;
    QTest::newRow("single quote escaped") << "O'Neill"_s
                                          << "O&#39;Neill"_s;
    // A leading "@" marks raw HTML: the "@" is dropped and the rest passes unescaped, so "&" stays
    // a bare ampersand here.
    QTest::newRow("raw html") << "@<i>Smith & Sons</i><br>"_s
                              << "<i>Smith & Sons</i><br>"_s;
    // Only an "@" in the first position switches to raw HTML; this one is text, so "<x>" is still
    // escaped.
    QTest::newRow("at sign later is text") << "a@b.com <x>"_s
                                           << "a@b.com &lt;x&gt;"_s;
    // A null value stays null rather than becoming an empty string.
    QTest::newRow("empty") << QString() << QString();
}

void TestTemplateMerge::rendersValues()
{
    QFETCH(QString, value);
    QFETCH(QString, rendered);
    QCOMPARE(renderValue("Terms"_s, value, false), rendered);
}

void TestTemplateMerge::previewColoursOnlyChangeableValues_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("coloured");

    QTest::newRow("text field") << "BusinessName"_s << true;
    QTest::newRow("logo") << "BusinessLogo"_s << false;
    // A name that starts with BusinessLogo is left uncoloured as well, like BusinessLogo itself
    // and font_size.
    QTest::newRow("logo variant") << "BusinessLogoWide"_s << false;
    QTest::newRow("font size") << "font_size"_s << false;
}

void TestTemplateMerge::previewColoursOnlyChangeableValues()
{
    QFETCH(QString, field);
    QFETCH(bool, coloured);
    const QString preview = renderValue(field, "A & B"_s, true);
    QCOMPARE(preview, coloured ? "<font color = '#669E40'>A &amp; B</font>"_s : "A &amp; B"_s);
    // The document for the app never carries the colour.
    QCOMPARE(renderValue(field, "A & B"_s, false), "A &amp; B"_s);
}

void TestTemplateMerge::replacesExactFieldNamesOnly()
{
    // font_size is merged inside a style attribute, so its value must come out as bare text with
    // no colour or markup around it.
    const FieldValues values { { "BusinessName"_s, "Acme & Co"_s }, { "font_size"_s, "13"_s } };
    const MergedDocument merged = mergeTemplate(
        "<p style='font-size:|font_size|px'>|BusinessName| |businessname| |Unknown|</p>||end"_s, values, {});
    // Every "|" splits; names must match exactly; other pieces stand as they are, without the "|".
    QCOMPARE(merged.html(), "<p style='font-size:13px'>Acme &amp; Co businessname Unknown</p>end"_s);
    // Splitting on "|" gives 11 pieces: "<p style='font-size:", "font_size", "px'>",
    // "BusinessName", " ", "businessname", " ", "Unknown", "</p>", "" and "end". The empty piece
    // comes from "||".
    QCOMPARE(merged.pieces.size(), 11);
    // fieldPieces maps a matched name to its piece index, so font_size sits at index 1 and
    // BusinessName at index 3; names without a value, such as Unknown, get no entry.
    QCOMPARE(merged.fieldPieces.value("font_size"_s), 1);
    QCOMPARE(merged.fieldPieces.value("BusinessName"_s), 3);
    QVERIFY(!merged.fieldPieces.contains("Unknown"_s));

    // A field used twice is rendered twice.
    QCOMPARE(mergeTemplate("|BusinessName|-|BusinessName|"_s, values, {}).html(), "Acme &amp; Co-Acme &amp; Co"_s);
}

void TestTemplateMerge::previewColoursFilledInTexts()
{
    const FieldValues values { { "Name"_s, "N"_s } };
    // Bracketed texts are the app's placeholders. The preview paints them orange, even inside an
    // HTML comment, while field values are painted green.
    const QString text = "[Title] |Name| <!--[items]-->"_s;
    MergeOptions preview;
    preview.preview = true;
    QCOMPARE(mergeTemplate(text, values, preview).html(),
        "<font color = '#E95327'>[Title]</font> <font color = '#669E40'>N</font> "
        "<!--<font color = '#E95327'>[items]</font>-->"_s);
    // Without the preview the app's texts are left for the app.
    QCOMPARE(mergeTemplate(text, values, {}).html(), "[Title] N <!--[items]-->"_s);
}

void TestTemplateMerge::removesPricingSections_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");

    // Removal runs from a start marker up to the next end marker and keeps that end marker, so
    // "a<!--pricing-->$1<!--/pricing-->b" becomes "a<!--/pricing-->b".
    QTest::newRow("none") << "a b"_s
                          << "a b"_s;
    QTest::newRow("one") << "a<!--pricing-->$1<!--/pricing-->b"_s
                         << "a<!--/pricing-->b"_s;
    QTest::newRow("two") << "a<!--pricing-->1<!--/pricing-->b<!--pricing-->2<!--/pricing-->c"_s
                         << "a<!--/pricing-->b<!--/pricing-->c"_s;
    QTest::newRow("at the start") << "<!--pricing-->1<!--/pricing-->b"_s
                                  << "<!--/pricing-->b"_s;
    // A start marker with no end marker after it is left in place along with its text.
    QTest::newRow("start without end") << "a<!--pricing-->1"_s
                                       << "a<!--pricing-->1"_s;
    QTest::newRow("second start without end") << "a<!--pricing-->1<!--/pricing-->b<!--pricing-->2"_s
                                              << "a<!--/pricing-->b<!--pricing-->2"_s;
    QTest::newRow("end before start") << "a<!--/pricing-->b<!--pricing-->c"_s
                                      << "a<!--/pricing-->b<!--pricing-->c"_s;
    // The first end marker closes the section, so the inner start is removed with it and
    // "3<!--/pricing-->" remains.
    QTest::newRow("nested") << "a<!--pricing-->1<!--pricing-->2<!--/pricing-->3<!--/pricing-->b"_s
                            << "a<!--/pricing-->3<!--/pricing-->b"_s;
    QTest::newRow("repeated starts") << "<!--pricing--><!--pricing--><!--pricing-->x<!--/pricing-->"_s
                                     << "<!--/pricing-->"_s;
    QTest::newRow("markers only") << "<!--pricing--><!--/pricing-->"_s
                                  << "<!--/pricing-->"_s;
}

void TestTemplateMerge::removesPricingSections()
{
    QFETCH(QString, text);
    QFETCH(QString, result);
    QCOMPARE(removePricingSections(text), result);

    // Through the merge: fields inside a removed section are gone too.
    MergeOptions noPrices;
    noPrices.removePricing = true;
    // Total is appended after every section, so it renders as 9 in each row; the unchanged result
    // prefix shows the merge removes the same sections as removePricingSections.
    const QString withField = text + "|Total|"_s;
    QCOMPARE(mergeTemplate(withField, { { "Total"_s, "9"_s } }, noPrices).html(), result + "9"_s);
}

void TestTemplateMerge::worksheetPreviewShowsSampleRow()
{
    // The items placeholder is replaced by a sample row, and its comment is left empty on both
    // sides of that row.
    const QString html = withSampleItemRow("<tbody><!--[items]--></tbody>"_s);
    QVERIFY(html.startsWith("<tbody><!----><tr class='item'><td>1 of 1<br>Living Room"_s));
    QVERIFY(html.endsWith("<td>2100</td><td>1.2</td><td></td></tr><!----></tbody>"_s));
}

void TestTemplateMerge::cleansTypedValues_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");

    QTest::newRow("trimmed") << "  Acme \n"_s
                             << "Acme"_s;
    // Brackets and bars are removed while inner spaces stay: "[Acme] | Blinds|" loses "[", "]" and
    // both "|" and gives "Acme" followed by two spaces and "Blinds".
    QTest::newRow("brackets and bars") << "[Acme] | Blinds|"_s
                                       << "Acme  Blinds"_s;
    // When nothing is left after cleaning, the result is a null string.
    QTest::newRow("only syntax") << " | [ ] "_s << QString();
    // A raw HTML value keeps its "@" and its tags, because they are only read when the value is
    // rendered.
    QTest::newRow("raw html keeps tags") << "@<b>x</b>"_s
                                         << "@<b>x</b>"_s;
}

void TestTemplateMerge::cleansTypedValues()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QCOMPARE(cleanFieldValue(typed), stored);
}

void TestTemplateMerge::checksLogoAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");

    // An empty address counts as valid, since no logo is needed.
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("https") << "https://example.com/logo.png"_s << true;
    // The scheme is matched without regard to case, but it must be http or https followed by
    // "://".
    QTest::newRow("capital HTTPS") << "HTTPS://example.com/logo.png"_s << true;
    QTest::newRow("http") << "http://example.com/logo.png"_s << true;
    QTest::newRow("no scheme") << "example.com/logo.png"_s << false;
    QTest::newRow("local file") << "C:/logos/logo.png"_s << false;
    QTest::newRow("file scheme") << "file:///logo.png"_s << false;
    QTest::newRow("scheme without slashes") << "https:example.com"_s << false;
}

void TestTemplateMerge::checksLogoAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QCOMPARE(isValidLogoAddress(address), valid);
}

ULVO_TEST_MAIN(TestTemplateMerge)
#include "tst_templatemerge.moc"
