// The material codes of the HART common tables. Description: the short designation; help: the full
// name where the designation is an abbreviation.
//
// Symbols and names: the HART common tables; language segments: our translations (docs/texts.md).
#include "items/variables/code_tables.h"

namespace component::variables {

// Hands out one shared, constant table by reference. Look materials up by value and never by
// position: 0 to 28 are contiguous, but 29 has no entry, so code 30 sits at index 29, 239 at index
// 30 and 250 at index 31.
const std::vector<EnumEntry>& material_code_entries() {
  // Built on the first call, and the language guarantees that concurrent first calls construct it
  // only once. The initializers are positional: code, description, then the optional help, as in 7
  // with Pt-Ir and its full name. Swapping the two texts would still compile. Each text begins
  // with English, followed by the fr, de and kt segments, and a new entry should keep that
  // pattern. The French texts contain accented letters, so the file must be compiled with the
  // encoding it is saved in.
  static const std::vector<EnumEntry> entries = {
      {0, L"Carbon Steel|fr|Acier carbone|de|C-Stahl|kt|tannsokou"},
      {1, L"304 SST|fr|Inox 304|de|Edelstahl 304|kt|.b.304 SST.e."},
      {2, L"316 SST|fr|Inox 316|de|Edelstahl 316|kt|.b.316 SST.e."},
      {3, L"Hastelloy C|fr|Hastelloy C|de|Hastelloy C|kt|hasuteroi .b.C.e."},
      {4, L"Monel|fr|Monel|de|Monel|kt|mone-ru"},
      {5, L"Tantalum|fr|Tantale|de|Tantal|kt|tanntaru"},
      {6, L"Titanium|fr|Titane|de|Titan|kt|titann"},
      {7, L"Pt-Ir|fr|Pt-Ir|de|Pt-Ir|kt|.b.Pt-Ir.e.",
       L"Platinum-Iridium|fr|Platine iridié|de|Platin-Iridium|kt|puratina iridiumu"},
      {8, L"Alloy 20|fr|Alliage 20|de|Legierung 20|kt|gokinn 20"},
      {9, L"Co-Cr-Ni|fr|Co-Cr-Ni|de|Co-Cr-Ni|kt|.b.Co-Cr-Ni.e.",
       L"Cobalt-Chromium-Nickel|fr|Cobalt-chrome-nickel|de|Kobalt-Chrom-Nickel|kt|kobaruto kuromu niltukeru"},
      {10, L"PTFE|fr|PTFE|de|PTFE|kt|.b.PTFE.e.",
       L"Polytetrafluoroethylene|fr|Polytétrafluoroéthylène|de|Polytetrafluorethylen|kt|pori tetora huruoro etirenn"},
      {11, L"Viton|fr|Viton|de|Viton|kt|baitonn"},
      {12, L"Buna-N|fr|Buna-N|de|Buna-N|kt|bu-na .b.N.e."},
      {13, L"Ethyl-Prop|fr|Éthyl-prop|de|Ethyl-Prop|kt|etiru puro",
       L"Ethylene-Propylene|fr|Éthylène-propylène|de|Ethylen-Propylen|kt|etirenn puropirenn"},
      {14, L"Urethane|fr|Uréthane|de|Urethan|kt|uretann"},
      {15, L"Gold Monel|fr|Monel doré|de|Gold-Monel|kt|kinn mone-ru",
       L"Gold-Plated Monel|fr|Monel plaqué or|de|Vergoldetes Monel|kt|kinnmeltuki mone-ru"},
      {16, L"Tefzel|fr|Tefzel|de|Tefzel|kt|tehuzeru"},
      {17, L"Ryton|fr|Ryton|de|Ryton|kt|raitonn"},
      {18, L"Ceramic|fr|Céramique|de|Keramik|kt|seramiltuku"},
      {19, L"316L|fr|316L|de|316L|kt|.b.316L.e.",
       L"316L Stainless Steel|fr|Acier inoxydable 316L|de|Edelstahl 316L|kt|.b.316L.e. suterennresu kou"},
      {20, L"PVC|fr|PVC|de|PVC|kt|.b.PVC.e.",
       L"Polyvinyl Chloride|fr|Polychlorure de vinyle|de|Polyvinylchlorid|kt|enka biniru"},
      {21, L"Nitrile Rubber|fr|Caoutchouc nitrile|de|Nitrilkautschuk|kt|nitoriru gomu"},
      {22, L"Kalrez|fr|Kalrez|de|Kalrez|kt|karurezu"},
      {23, L"Inconel|fr|Inconel|de|Inconel|kt|innkoneru"},
      {24, L"Kynar|fr|Kynar|de|Kynar|kt|kaina-"},
      {25, L"Aluminium|fr|Aluminium|de|Aluminium|kt|aruminiumu"},
      {26, L"Nickel|fr|Nickel|de|Nickel|kt|niltukeru"},
      {27, L"FEP|fr|FEP|de|FEP|kt|.b.FEP.e.",
       L"Fluorinated Ethylene Propylene|fr|Éthylène-propylène fluoré|de|Fluoriertes Ethylen-Propylen|kt|hukka etirenn puropirenn"},
      {28, L"316Ti|fr|316Ti|de|316Ti|kt|.b.316Ti.e.",
       L"316Ti Stainless Steel|fr|Acier inoxydable 316Ti|de|Edelstahl 316Ti|kt|.b.316Ti.e. suterennresu kou"},
      {30, L"Hastelloy C276|fr|Hastelloy C276|de|Hastelloy C276|kt|hasuteroi .b.C276.e."},
      {239, L"Monel-400|fr|Monel-400|de|Monel-400|kt|mone-ru 400"},
      {250, L"Not used|fr|Non utilisé|de|Nicht benutzt|kt|siyou sinai"},
      {251, L"None|fr|Aucun|de|Kein|kt|nasi"},
      {252, L"Unknown|fr|Inconnu|de|Unbekannt|kt|humei"},
      {253, L"Spcl|fr|Spécial|de|Spezial|kt|tokusyu"},
  };
  // The reference stays valid after the return because the table is static; with an ordinary local
  // vector it would dangle. Callers can keep it for as long as the program runs normally, and they
  // can't alter the entries through it.
  return entries;
}

}  // namespace component::variables
