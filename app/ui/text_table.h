#pragma once
// The interface language and the closed table of fixed interface texts, each in Arabic and
// English, with counted noun phrases.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vofont {

enum class Lang : std::uint8_t { Arabic = 0, English = 1 };

// Horizontal alignments as the layout code takes them.
inline constexpr std::uint8_t kAlignLeft = 0;
inline constexpr std::uint8_t kAlignCentre = 1;
inline constexpr std::uint8_t kAlignRight = 2;

// Interface texts run right to left, and are aligned right, exactly under Arabic.
constexpr bool rtl(Lang lang) { return lang == Lang::Arabic; }
constexpr std::uint8_t alignment(Lang lang) { return rtl(lang) ? kAlignRight : kAlignLeft; }

enum class Text : std::uint8_t {
  FontLibrary = 0,
  FontsHeading,
  AllFonts,
  YourLanguages,
  ByLanguage,
  InternationalOnly,
  InternationalChip,
  ArabicStyles,
  SymbolsLegacy,
  SymbolsChip,
  LegacyArabicEncoding,
  LegacyEncoding,
  PreferencesMenu,
  LanguagesMenu,
  AboutMenu,
  OpenSourceLicences,
  SearchFonts,
  SearchLanguages,
  MyLanguages,
  PreviewTitle,
  SampleSize,
  SortLabel,
  AToZ,
  DetectingLanguages,
  IndexingFonts,
  DetectedTag,
  AddedTag,
  AddLanguage,
  RemoveButton,
  MoveUp,
  MoveDown,
  Redetect,
  MaxSampleLines,
  SamplesFollowOrder,
  KeepOneLanguage,
  NotInYourLanguages,
  GradeFull,
  GradePartial,
  MissingLetters,
  NoMatches,
  NoCatalogueLanguage,
  LoadingPreview,
  CannotRender,
  ShapingIncomplete,
  ReadyLabel,
  FontsIndexed,
  SkippedSuffix,
  LocalLibrary,
  AlphaTag,
  CloseButton,
  OkButton,
  SelectToCopy,
  CopyAll,
  NoticeTitle,
  NoticeBody,
  FontDetails,
  FactFamily,
  FactSubfamily,
  FactVersion,
  FactDesigner,
  FactManufacturer,
  FactCopyright,
  FactLicence,
  FactLicenceUrl,
  FactEmbedding,
  InstallableEmbedding,
  RestrictedEmbedding,
  PreviewPrintEmbedding,
  EditableEmbedding,
  ConflictingEmbedding,
  NoSubsetting,
  BitmapEmbeddingOnly,
  EmbeddingNote,
  FactScripts,
  FactLanguageCoverage,
  FactArabicReadiness,
  FactJoining,
  FactRequiredLigatures,
  FactMarkPositioning,
  FactPositionalForms,
  FeaturePresent,
  FeatureAbsent,
  NoneFound,
  NotApplicable,
  NotRecorded,
  FactFilePath,
  FactEncoding,
  UnicodeEncoding,
  FactStyle,
  FactWeight,
  FactGlyphs,
  UnnamedFont,
  TrademarkNotice,
  Tagline,
  SplashHint,
  RescanFonts,
  AddFonts,
  InstalledByYou,
  DisabledFonts,
  Duplicates,
  DisabledMark,
  DisabledNote,
  DisableForAll,
  EnableForAll,
  MoveToTrash,
  ShowDuplicates,
  SystemFontsOnlyDisabled,
  MoveButton,
  CancelButton,
  TrashFilesNote,
  InstallingFonts,
  ApplyingChange,
  OutcomeInstalled,
  OutcomeAlreadyInstalled,
  OutcomeRefused,
  OutcomeFailed,
  OutcomeTrashed,
  InstallFonts,
  InstallButton,
  ParentFolder,
  ChooserHint,
  ChooserEmpty,
  ChooserUnreadable,
  SelectedLabel,
  IdenticalFiles,
  DifferentFiles,
  FontconfigChoice,
  KeepThisCopy,
  KeepCopyNote,
  NoDuplicates,
  AskingFontconfig,
  FactFolder,
  FactFileSize,
  RestartNote,
  RulesNotRead,
  OpenButton,
  NotAValidFont
};
inline constexpr std::size_t kTextCount = 137;

// The fixed text of a key in a language: a static UTF-8 string, never empty.
std::string_view get(Text key, Lang lang);

enum class Noun : std::uint8_t { Family, Style, Copy, File };

// "3 families", "11 نمطًا", "عائلتان": the number in ASCII digits, a space and the noun in
// the form the number takes; Arabic one and two are the bare singular and dual.
std::string count(Lang lang, std::uint64_t n, Noun noun);

}  // namespace vofont
