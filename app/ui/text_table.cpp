// Sections: texts · counts
#include "ui/text_table.h"

#include <iterator>

namespace vofont {

// ---- texts --------------------------------------------------------------------------------------

namespace {

// One row of the text table. Arabic comes first, so every brace-initialised row must list Arabic
// before English; swapping the two would still compile and show English in the Arabic interface.
// Both fields view string literals, so the views that get returns stay valid for the whole run and
// may be stored.
struct Pair {
  // The text get returns for Lang::Arabic, as UTF-8.
  std::string_view arabic;
  // The text get returns for every language other than Arabic, so English is the fallback for any
  // other Lang value.
  std::string_view english;
};

// One row per key, in key order.
constexpr Pair kTexts[] = {
    // 0 FontLibrary
    {"مكتبة الخطوط",
     "Font library"},
    // 1 FontsHeading
    {"الخطوط",
     "FONTS"},
    // 2 AllFonts
    {"كل الخطوط",
     "All fonts"},
    // 3 YourLanguages
    {"لغاتك",
     "Your languages"},
    // 4 ByLanguage
    {"حسب اللغة",
     "By language"},
    // 5 InternationalOnly
    {"الدولية فقط",
     "International only"},
    // 6 InternationalChip
    {"دولي",
     "International"},
    // 7 ArabicStyles
    {"الأنماط العربية",
     "Arabic styles"},
    // 8 SymbolsLegacy
    {"الرموز والترميزات القديمة",
     "Symbols & legacy"},
    // 9 SymbolsChip
    {"رموز",
     "Symbols"},
    // 10 LegacyArabicEncoding
    {"ترميز عربي قديم — لا يصلح للنص الموحّد",
     "Legacy Arabic encoding — not usable for Unicode text"},
    // 11 LegacyEncoding
    {"ترميز قديم — لا يصلح للنص الموحّد",
     "Legacy encoding — not usable for Unicode text"},
    // 12 PreferencesMenu
    {"التفضيلات…",
     "Preferences…"},
    // 13 LanguagesMenu
    {"اللغات",
     "Languages"},
    // 14 AboutMenu
    {"حول Volmek Font",
     "About Volmek Font"},
    // 15 OpenSourceLicences
    {"تراخيص البرمجيات مفتوحة المصدر",
     "Open-source licences"},
    // 16 SearchFonts
    {"ابحث في الخطوط…",
     "Search fonts…"},
    // 17 SearchLanguages
    {"ابحث باسم اللغة أو رمزها…",
     "Search by language name or code…"},
    // 18 MyLanguages
    {"لغاتي",
     "My languages"},
    // 19 PreviewTitle
    {"معاينة",
     "Preview"},
    // 20 SampleSize
    {"حجم العينة",
     "Sample size"},
    // 21 SortLabel
    {"الترتيب:",
     "Sort:"},
    // 22 AToZ
    {"أ–ي",
     "A–Z"},
    // 23 DetectingLanguages
    {"اكتشاف لغاتك…",
     "Detecting your languages…"},
    // 24 IndexingFonts
    {"فهرسة الخطوط…",
     "Indexing fonts…"},
    // 25 DetectedTag
    {"مكتشفة",
     "Detected"},
    // 26 AddedTag
    {"مضافة",
     "Added"},
    // 27 AddLanguage
    {"إضافة لغة",
     "Add language"},
    // 28 RemoveButton
    {"إزالة",
     "Remove"},
    // 29 MoveUp
    {"تحريك لأعلى",
     "Move up"},
    // 30 MoveDown
    {"تحريك لأسفل",
     "Move down"},
    // 31 Redetect
    {"إعادة الاكتشاف",
     "Re-detect"},
    // 32 MaxSampleLines
    {"أقصى عدد لأسطر العينة",
     "Max sample lines"},
    // 33 SamplesFollowOrder
    {"تتبع العينات ترتيب لغاتك. تُحفظ التغييرات تلقائياً.",
     "Samples follow your language order. Changes are saved automatically."},
    // 34 KeepOneLanguage
    {"أبقِ لغة واحدة على الأقل.",
     "Keep at least one language."},
    // 35 NotInYourLanguages
    {"ليست من لغاتك",
     "not in your languages"},
    // 36 GradeFull
    {"كامل",
     "Full"},
    // 37 GradePartial
    {"جزئي",
     "Partial"},
    // 38 MissingLetters
    {"حروف ناقصة",
     "missing letters"},
    // 39 NoMatches
    {"لا توجد خطوط تطابق هذه المرشحات.",
     "No fonts match these filters."},
    // 40 NoCatalogueLanguage
    {"لا يدعم لغة من الدليل",
     "No catalogue language supported"},
    // 41 LoadingPreview
    {"تحميل المعاينة…",
     "Loading preview…"},
    // 42 CannotRender
    {"تعذّر رسم هذا الخط",
     "Cannot render this font"},
    // 43 ShapingIncomplete
    {"ميزات تشكيل العربية غير مكتملة",
     "Arabic shaping features incomplete"},
    // 44 ReadyLabel
    {"جاهز",
     "Ready"},
    // 45 FontsIndexed
    {"خطاً مفهرساً",
     "fonts indexed"},
    // 46 SkippedSuffix
    {"متخطّاة",
     "skipped"},
    // 47 LocalLibrary
    {"مكتبة محلية · الشبكة متوقفة",
     "Local library · network off"},
    // 48 AlphaTag
    {"ألفا",
     "Alpha"},
    // 49 CloseButton
    {"إغلاق",
     "Close"},
    // 50 OkButton
    {"حسنًا",
     "OK"},
    // 51 SelectToCopy
    {"حدّد النص لنسخه.",
     "Select text to copy."},
    // 52 CopyAll
    {"نسخ الكل",
     "Copy all"},
    // 53 NoticeTitle
    {"تنبيه Volmek Font",
     "Volmek Font notice"},
    // 54 NoticeBody
    {"تعذّرت قراءة بعض الخطوط أو الإعدادات أو حفظها. سيستمر Volmek Font بالبيانات المتاحة، وتُحتسب الخطوط غير المقروءة ضمن المتخطّاة. تحقّق من أذونات مجلد البيانات قبل المحاولة مجدداً.",
     "Some fonts or settings could not be read or saved. Volmek Font will continue with the available data; unreadable fonts are counted as skipped. Check the data folder permissions before trying again."},
    // 55 FontDetails
    {"تفاصيل الخط",
     "Font details"},
    // 56 FactFamily
    {"العائلة",
     "Family"},
    // 57 FactSubfamily
    {"العائلة الفرعية",
     "Subfamily"},
    // 58 FactVersion
    {"الإصدار",
     "Version"},
    // 59 FactDesigner
    {"المصمم",
     "Designer"},
    // 60 FactManufacturer
    {"الشركة المصنّعة",
     "Manufacturer"},
    // 61 FactCopyright
    {"حقوق النشر",
     "Copyright"},
    // 62 FactLicence
    {"الترخيص",
     "Licence"},
    // 63 FactLicenceUrl
    {"رابط الترخيص",
     "Licence URL"},
    // 64 FactEmbedding
    {"التضمين (fsType)",
     "Embedding (fsType)"},
    // 65 InstallableEmbedding
    {"تضمين قابل للتثبيت",
     "Installable embedding"},
    // 66 RestrictedEmbedding
    {"تضمين بترخيص مقيّد",
     "Restricted licence embedding"},
    // 67 PreviewPrintEmbedding
    {"معاينة وطباعة (تفتح المستندات للقراءة فقط)",
     "Preview & print (documents open read-only)"},
    // 68 EditableEmbedding
    {"تضمين قابل للتحرير",
     "Editable embedding"},
    // 69 ConflictingEmbedding
    {"تعارض في مستويات التضمين — يُطبّق الأكثر تقييداً",
     "Conflicting embedding levels — most restrictive applied"},
    // 70 NoSubsetting
    {"لا يُسمح بالتضمين الجزئي",
     "No subsetting"},
    // 71 BitmapEmbeddingOnly
    {"تضمين الصور النقطية فقط",
     "Bitmap embedding only"},
    // 72 EmbeddingNote
    {"إذن للتضمين فقط؛ لا يمنح حق إعادة التوزيع.",
     "Embedding permission only; this does not grant redistribution rights."},
    // 73 FactScripts
    {"أنظمة الكتابة",
     "Scripts"},
    // 74 FactLanguageCoverage
    {"تغطية اللغات",
     "Language coverage"},
    // 75 FactArabicReadiness
    {"جاهزية العربية",
     "Arabic readiness"},
    // 76 FactJoining
    {"الوصل",
     "Joining"},
    // 77 FactRequiredLigatures
    {"الوصلات الإلزامية (rlig)",
     "Required ligatures (rlig)"},
    // 78 FactMarkPositioning
    {"مواضع العلامات (mark)",
     "Mark positioning (mark)"},
    // 79 FactPositionalForms
    {"أشكال البداية والوسط والنهاية",
     "Initial / medial / final forms"},
    // 80 FeaturePresent
    {"موجود",
     "Present"},
    // 81 FeatureAbsent
    {"غير موجود",
     "Absent"},
    // 82 NoneFound
    {"لا توجد",
     "None"},
    // 83 NotApplicable
    {"لا ينطبق",
     "Not applicable"},
    // 84 NotRecorded
    {"غير مسجّل",
     "Not recorded"},
    // 85 FactFilePath
    {"مسار الملف",
     "File path"},
    // 86 FactEncoding
    {"الترميز",
     "Encoding"},
    // 87 UnicodeEncoding
    {"يونيكود",
     "Unicode"},
    // 88 FactStyle
    {"النمط",
     "Style"},
    // 89 FactWeight
    {"الوزن",
     "Weight"},
    // 90 FactGlyphs
    {"المحارف",
     "Glyphs"},
    // 91 UnnamedFont
    {"خط بلا اسم",
     "Unnamed font"},
    // 92 TrademarkNotice
    {"Volmek وVolmek Font علامتان تجاريتان لشركة Volmek.",
     "Volmek and Volmek Font are trademarks of Volmek."},
    // 93 Tagline
    {"إدارة الخطوط وفهمها",
     "Font manager + font intelligence"},
    // 94 SplashHint
    {"لغات نظام التشغيل ولوحة المفاتيح · انقر للتخطي",
     "Your operating-system and keyboard languages · click to skip"},
    // 95 RescanFonts
    {"إعادة فحص الخطوط",
     "Rescan fonts"},
    // 96 ArabicScriptTab
    {"الحرف العربي",
     "Arabic script"},
    // 97 ArabicLetterColumn
    {"الحرف",
     "Letter"},
    // 98 FormIsolated
    {"الشكل المنفصل (isol)",
     "Isolated (isol)"},
    // 99 FormFinal
    {"شكل النهاية (fina)",
     "Final (fina)"},
    // 100 FormMedial
    {"شكل الوسط (medi)",
     "Medial (medi)"},
    // 101 FormInitial
    {"شكل البداية (init)",
     "Initial (init)"},
    // 102 FormPresent
    {"موجود",
     "Present"},
    // 103 FormReused
    {"مكرّر من المنفصل",
     "Isolated reused"},
    // 104 FormMissing
    {"غير موجود",
     "Missing"},
    // 105 JoiningFormsHeading
    {"أشكال الحرف حسب موضعه",
     "Joining forms"},
    // 106 MarksHeading
    {"الحركات",
     "Marks"},
    // 107 MarkPositioned
    {"في موضعها",
     "Positioned"},
    // 108 MarkNotPositioned
    {"غير مضبوطة الموضع",
     "Not positioned"},
    // 109 MarkMissing
    {"غير موجودة",
     "Missing"},
    // 110 LigaturesHeading
    {"الوصلات",
     "Ligatures"},
    // 111 LamAlefLigature
    {"لام ألف (لا)",
     "Lam-alef"},
    // 112 AllahLigature
    {"لفظ الجلالة (ﷲ)",
     "Allah ligature (U+FDF2)"},
    // 113 LigatureByRlig
    {"وصلة إلزامية (rlig)",
     "Ligature (rlig)"},
    // 114 LigatureOtherFeature
    {"وصلة بميزة غير rlig",
     "Ligature, not through rlig"},
    // 115 LigaturePairForms
    {"أشكال خاصة بالزوج",
     "Forms of its own for the pair"},
    // 116 LigatureNotFormed
    {"لا تتكوّن",
     "Not formed"},
    // 117 ShaddaOrders
    {"الشدّة مع الحركة بترتيبَي الكتابة",
     "Shadda with a haraka, typed in either order"},
    // 118 OrdersAlike
    {"النتيجة نفسها",
     "Same result"},
    // 119 OrdersDiffer
    {"نتيجتان مختلفتان",
     "Different results"},
    // 120 TatweelHeading
    {"التطويل (الكشيدة) والضبط",
     "Tatweel (kashida) and justification"},
    // 121 TatweelStretches
    {"التطويل موجود وله عرض، فيمكن ضبط الأسطر بمدّ الوصلات.",
     "Tatweel is present and has a width, so lines can be justified by stretching joins."},
    // 122 TatweelNoWidth
    {"التطويل موجود بلا عرض، فلا يمدّ الوصلات.",
     "Tatweel is present but has no width, so it cannot stretch joins."},
    // 123 TatweelAbsent
    {"لا تطويل في هذا الخط، فلا يمكن الضبط بالتطويل.",
     "This font has no tatweel, so kashida justification is not possible."},
    // 124 JaltPresent
    {"بدائل الضبط (jalt): يقدّم الخط أشكالًا بديلة للأسطر المضبوطة.",
     "Justification alternates (jalt): the font offers alternate forms for justified lines."},
    // 125 JaltAbsent
    {"لا توجد بدائل الضبط (jalt): تُضبط الأسطر بالتطويل أو بالمسافات وحدها.",
     "No justification alternates (jalt): lines are justified with tatweel or spaces alone."},
    // 126 CursPresent
    {"الوصل المتتابع (curs): تبقى الحروف موصولة حين تُمدّ.",
     "Cursive attachment (curs): letters stay joined when stretched."},
    // 127 CursAbsent
    {"لا يوجد الوصل المتتابع (curs): تعتمد الوصلات على رسم الحروف وحده.",
     "No cursive attachment (curs): joins rely on the letters' drawings alone."},
    // 128 DigitsHeading
    {"الأرقام",
     "Digits"},
    // 129 ArabicIndicDigits
    {"الأرقام المشرقية ٠١٢٣",
     "Arabic-Indic digits (U+0660)"},
    // 130 ExtendedDigits
    {"الأرقام الفارسية والأردية ۰۱۲۳",
     "Eastern Arabic-Indic digits (U+06F0)"},
    // 131 LocalDigitForms
    {"الأشكال الخاصة باللغة (locl)",
     "Localized forms (locl)"},
    // 132 CannotInspectArabic
    {"تعذّر فحص الحرف العربي في هذا الخط",
     "Cannot inspect Arabic script in this font"},
    // 133 FormsForcedWithZwj
    {"لا تطويل في هذا الخط: فُرضت الأشكال بمحرف الوصل الصفري (ZWJ).",
     "This font has no tatweel: forms were forced with the zero width joiner (ZWJ)."},
    // 134 SummaryAllForms
    {"الحروف بكل أشكالها",
     "letters in all their forms"},
    // 135 SummaryOf
    {"من",
     "of"},
    // 136 SummaryFormsReused
    {"أشكال مكرّرة من المنفصل",
     "reused"},
    // 137 SummaryFormsMissing
    {"أشكال غير موجودة",
     "missing"},
    // 138 SummaryMarksNotPositioned
    {"حركات غير مضبوطة المواضع",
     "not positioned"},
    // 139 SummaryMarksMissing
    {"حركات غير موجودة",
     "missing"},
    // 140 SummaryDigits
    {"الأرقام",
     "digits"},
    // 141 YesWord
    {"نعم",
     "yes"},
    // 142 NoWord
    {"لا",
     "no"},
    // 143 LettersMissingForms
    {"حروف تنقصها أشكال",
     "Letters with missing forms"},
    // 144 GlyphNumber
    {"الشكل",
     "glyph"},
    // 145 AddFonts
    {"إضافة خطوط…",
     "Add fonts…"},
    // 146 InstalledByYou
    {"الخطوط التي ثبّتّها",
     "Installed by you"},
    // 147 DisabledFonts
    {"الخطوط المعطّلة",
     "Disabled"},
    // 148 Duplicates
    {"الخطوط المكرّرة",
     "Duplicates"},
    // 149 DisabledMark
    {"معطّل",
     "Disabled"},
    // 150 DisabledNote
    {"معطّل في كل التطبيقات، ويبقى ظاهرًا هنا.",
     "Disabled for all applications; still listed here."},
    // 151 DisableForAll
    {"تعطيل في كل التطبيقات",
     "Disable for all applications"},
    // 152 EnableForAll
    {"تفعيل في كل التطبيقات",
     "Enable for all applications"},
    // 153 MoveToTrash
    {"نقل إلى سلة المهملات",
     "Move to trash"},
    // 154 ShowDuplicates
    {"عرض الخطوط المكرّرة",
     "Show duplicates"},
    // 155 SystemFontsOnlyDisabled
    {"خطوط النظام لا يمكن إزالتها؛ يمكن تعطيلها فقط.",
     "System fonts cannot be removed; they can only be disabled."},
    // 156 MoveButton
    {"نقل",
     "Move"},
    // 157 CancelButton
    {"إلغاء",
     "Cancel"},
    // 158 TrashFilesNote
    {"ستُنقل هذه الملفات إلى سلة المهملات، ويمكنك استعادتها منها:",
     "These files will go to the trash, where you can restore them from:"},
    // 159 InstallingFonts
    {"تثبيت الخطوط…",
     "Installing fonts…"},
    // 160 ApplyingChange
    {"تطبيق التغيير…",
     "Applying the change…"},
    // 161 OutcomeInstalled
    {"مثبّت",
     "installed"},
    // 162 OutcomeAlreadyInstalled
    {"مثبّت مسبقًا",
     "already installed"},
    // 163 OutcomeRefused
    {"مرفوض",
     "refused"},
    // 164 OutcomeFailed
    {"تعذّرت العملية",
     "failed"},
    // 165 OutcomeTrashed
    {"نُقل إلى سلة المهملات",
     "moved to the trash"},
    // 166 InstallFonts
    {"تثبيت الخطوط",
     "Install fonts"},
    // 167 InstallButton
    {"تثبيت",
     "Install"},
    // 168 ParentFolder
    {"المجلد الأعلى",
     "Parent folder"},
    // 169 ChooserHint
    {"اختر ملفات خطوط أو مجلدات ثم انقر «تثبيت». يمكنك أيضًا إفلات الخطوط على النافذة.",
     "Choose font files or folders, then click Install. You can also drop fonts on the window."},
    // 170 ChooserEmpty
    {"لا توجد هنا ملفات خطوط ولا مجلدات.",
     "No font files or folders here."},
    // 171 ChooserUnreadable
    {"تعذّرت قراءة هذا المجلد.",
     "Cannot read this folder."},
    // 172 SelectedLabel
    {"المحدّد",
     "Selected"},
    // 173 IdenticalFiles
    {"ملفات متطابقة",
     "Identical files"},
    // 174 DifferentFiles
    {"ملفات مختلفة",
     "Different files"},
    // 175 FontconfigChoice
    {"يختاره fontconfig الآن",
     "fontconfig's choice now"},
    // 176 KeepThisCopy
    {"الإبقاء على هذه النسخة",
     "Keep this copy"},
    // 177 KeepCopyNote
    {"تُنقل نسخك الأخرى إلى سلة المهملات. تبقى النسخ التي في مجلدات النظام، فتعطيلها يعطّل هذه النسخة أيضًا.",
     "Your other copies go to the trash. Copies in system folders stay: disabling them would disable this one too."},
    // 178 NoDuplicates
    {"لا توجد خطوط مكرّرة.",
     "No duplicates found."},
    // 179 AskingFontconfig
    {"سؤال fontconfig عن اختياره…",
     "Asking fontconfig for its choice…"},
    // 180 FactFolder
    {"المجلد",
     "Folder"},
    // 181 FactFileSize
    {"حجم الملف",
     "File size"},
    // 182 RestartNote
    {"قد تحتاج التطبيقات المفتوحة إلى إعادة تشغيل.",
     "Open applications may need a restart."},
    // 183 RulesNotRead
    {"تعذّرت قراءة قواعد التعطيل",
     "Cannot read the disabling rules"},
    // 184 OpenButton
    {"فتح",
     "Open"},
    // 185 NotAValidFont
    {"ليس ملف خط صالحًا",
     "not a valid font"},
};
// The table's length must equal kTextCount, so a key without a row, or a row without a key, stops
// the build. Only the count is checked: a row in the wrong place still compiles and shifts every
// later text by one key, which is why each row carries its index and key name.
static_assert(std::size(kTexts) == kTextCount);
// The last key must match the last row. With NotAValidFont at index 185, kTextCount has to be 186.
// A key added after it fails this check until the assertion names the new last key.
static_assert(static_cast<std::size_t>(Text::NotAValidFont) + 1 == kTextCount);

// ---- counts -------------------------------------------------------------------------------------

struct NounForms {
  // Seven spellings of one noun: five Arabic forms, chosen by count from n and n mod 100, then the
  // English singular and plural. one and two are whole phrases returned with no digits; the other
  // five follow "<n> ".
  std::string_view one;         // Arabic, n = 1, no numeral
  std::string_view two;         // Arabic dual, n = 2, no numeral
  // Because the test uses n mod 100, 103 to 110, 203 to 210 and so on land here as well.
  std::string_view plural;      // Arabic, 0 and 3-10 (mod 100)
  // Reached for 11 to 99, 111 to 199, 211 to 299 and so on.
  std::string_view after_11;    // Arabic, 11-99 (mod 100)
  // Reached for 100, 101, 102, 200, 201, 202 and so on; 1 and 2 never get here because they return
  // earlier.
  std::string_view after_100;   // Arabic, 0-2 (mod 100) from 100 up
  // Used only when n is exactly 1; 0 takes en_many.
  std::string_view en_one;
  // Used for every English count other than 1: 0, 2 and 1000 alike.
  std::string_view en_many;
};

// Each constant fills the fields in declaration order: one, two, plural, after_11, after_100,
// en_one, en_many. Two values placed in the wrong order would give the wrong grammar for some
// counts without any compile error.
constexpr NounForms kFamily = {"عائلة واحدة", "عائلتان", "عائلات", "عائلة", "عائلة", "family",
                               "families"};
// Chosen by Noun::Style.
constexpr NounForms kStyle = {"نمط واحد", "نمطان", "أنماط", "نمطًا", "نمط", "style", "styles"};
// Chosen by Noun::Copy.
constexpr NounForms kCopy = {"نسخة واحدة", "نسختان", "نُسَخ", "نسخة", "نسخة", "copy", "copies"};
// Chosen by Noun::Form.
constexpr NounForms kForm = {"شكل واحد", "شكلان", "أشكال", "شكلًا", "شكل", "form", "forms"};
// Chosen by Noun::Mark.
constexpr NounForms kMark = {"حركة واحدة", "حركتان", "حركات", "حركةً", "حركة", "mark", "marks"};
// Chosen by Noun::File, and also the fallback for any Noun value without a branch of its own in
// count.
constexpr NounForms kFile = {"ملف واحد", "ملفان", "ملفات", "ملفًا", "ملف", "file", "files"};

// Builds "<n> <word>" for both languages. std::to_string writes plain ASCII digits with no
// grouping, so 1200 and "files" give "1200 files", and the numeral comes first in the bytes in
// Arabic too.
std::string numbered(std::uint64_t n, std::string_view word) {
  std::string out = std::to_string(n);
  out += ' ';
  out += word;
  return out;
}

}  // namespace

// Uses the enum value as a row index into kTexts.
std::string_view get(Text key, Lang lang) {
  const auto i = static_cast<std::size_t>(key);
  // A value at or past kTextCount, such as one cast from an out-of-range integer, gives an empty
  // view instead of reading past the table.
  if (i >= kTextCount) return {};
  // Only Lang::Arabic selects the Arabic text; every other value gets English.
  return lang == Lang::Arabic ? kTexts[i].arabic : kTexts[i].english;
}

// Formats a count of a noun for display: count(English, 3, Noun::File) gives "3 files". English
// needs only singular or plural. Arabic depends on the number and its last two digits, so its
// forms are chosen by the ordered tests below, and each test relies on the earlier ones having
// returned.
std::string count(Lang lang, std::uint64_t n, Noun noun) {
  // The noun picks its row of forms; anything not matched by the first five tests gets kFile.
  const NounForms& f = noun == Noun::Family  ? kFamily
                       : noun == Noun::Style ? kStyle
                       : noun == Noun::Copy  ? kCopy
                       : noun == Noun::Form  ? kForm
                       : noun == Noun::Mark  ? kMark
                                             : kFile;
  // Only exactly 1 is singular in English, so 0 gives "0 families". Any Lang other than English
  // takes the Arabic path, unlike get, which falls back to English.
  if (lang == Lang::English) return numbered(n, n == 1 ? f.en_one : f.en_many);
  // 1 and 2 return their forms as whole phrases with no digits in front. These checks must come
  // before the remainder tests, or 1 and 2 would fall into after_100.
  if (n == 1) return std::string(f.one);
  if (n == 2) return std::string(f.two);
  // Only the last two digits decide from here on, so 1003 takes the same form as 3, and 1011 the
  // same as 11.
  const std::uint64_t r = n % 100;
  // Zero and remainders 3 to 10 take the plural: 0, 5 and 107 (remainder 7) all give "<n> "
  // followed by plural.
  if (n == 0 || (r >= 3 && r <= 10)) return numbered(n, f.plural);
  // Remainders 11 to 99 take after_11: 11, 42 and 250 (remainder 50) all land here.
  if (r >= 11) return numbered(n, f.after_11);
  // Only remainders 0, 1 and 2 are left. Since 0, 1 and 2 returned above, these come from 100 up:
  // 100, 101, 102 and 300 take after_100.
  return numbered(n, f.after_100);
}

}  // namespace vofont
