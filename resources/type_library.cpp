// The library's own type library: what a host can learn of the two creatable classes without creating
// them, namely the interface each implements and every operation with its parameters. Read by the
// platform (platform/type_library.h); one line per entry:
//   library NAME VERSION
//   class NAME : INTERFACE
//     RESULT OPERATION(DIRECTION TYPE NAME, ...)
// DIRECTION is in, out or inout (passed by reference); value types are text (wide), bool16 (0 false,
// -1 true) and int32; `void` answers nothing.
#include <string_view>

#include "resources/resources.h"

namespace component::resources {
namespace {

// The pieces are adjacent literals that the compiler joins without adding anything, so each needs
// its own \n, and the two leading spaces set an operation apart from a class line. The eight Init
// operations share one parameter list. Each Compute operation takes Kernel, ComponentModel, Name
// and an inout Obj and answers Obj's type, except the two Validity ones, which answer bool16.
// InAbort is inout, despite its prefix. The library name is repeated in kVersionInfo in
// resources/resource_table.cpp, a separate copy to keep in step.
constexpr std::string_view kTypeLibrary =
    "library QIRKAL_H7E520101 1.4\n"
    "class DDDataModel : IDDDataModel\n"
    "  void InitVariables(in IComponentModel ComponentModel, in INameList CommandList, in INameList RelationList)\n"
    "  void InitCommands(in IComponentModel ComponentModel, in INameList CommandList, in INameList RelationList)\n"
    "  void InitMenus(in IComponentModel ComponentModel, in INameList CommandList, in INameList RelationList)\n"
    "  void InitEditDisplays(in IComponentModel ComponentModel, in INameList CommandList, in INameList RelationList)\n"
    "  void InitMethods(in IComponentModel ComponentModel, in INameList CommandList, in INameList RelationList)\n"
    "  void InitRelations(in IComponentModel ComponentModel, in INameList CommandList, in INameList RelationList)\n"
    "  void InitArrays(in IComponentModel ComponentModel, in INameList CommandList, in INameList RelationList)\n"
    "  void InitCollections(in IComponentModel ComponentModel, in INameList CommandList, in INameList RelationList)\n"
    "  IVariable ComputeVarAttrs(in IKernel Kernel, in IComponentModel ComponentModel, in text Name, inout IVariable Obj)\n"
    "  IVariable ComputeVarType(in IKernel Kernel, in IComponentModel ComponentModel, in text Name, inout IVariable Obj)\n"
    "  bool16 ComputeVarValidity(in IKernel Kernel, in IComponentModel ComponentModel, in text Name, inout IVariable Obj)\n"
    "  ICommand ComputeCmdAttrs(in IKernel Kernel, in IComponentModel ComponentModel, in text Name, inout ICommand Obj)\n"
    "  IMenu ComputeMenuAttrs(in IKernel Kernel, in IComponentModel ComponentModel, in text Name, inout IMenu Obj)\n"
    "  IMethod ComputeMethodAttrs(in IKernel Kernel, in IComponentModel ComponentModel, in text Name, inout IMethod Obj)\n"
    "  bool16 ComputeMethodValidity(in IKernel Kernel, in IComponentModel ComponentModel, in text Name, inout IMethod Obj)\n"
    "  IRefreshRelation ComputeRefreshSpecifier(in IKernel Kernel, in IComponentModel ComponentModel, in text Name, inout IRefreshRelation Obj)\n"
    "  IUnitRelation ComputeUnitSpecifier(in IKernel Kernel, in IComponentModel ComponentModel, in text Name, inout IUnitRelation Obj)\n"
    "  IArray ComputeArrayAttrs(in IKernel Kernel, in IComponentModel ComponentModel, in text Name, inout IArray Obj)\n"
    "  ICollection ComputeCollectionAttrs(in IKernel Kernel, in IComponentModel ComponentModel, in text Name, inout ICollection Obj)\n"
    "  IObject ComputeEditDisplayAttrs(in IKernel Kernel, in IComponentModel ComponentModel, in text Name, inout IObject Obj)\n"
    "  IObject ComputeWriteAsOneSpecifier(in IKernel Kernel, in IComponentModel ComponentModel, in text Name, inout IObject Obj)\n"
    "  void ExecuteMethodBody(in IKernel Kernel, in IComponentModel ComponentModel, in text Name, in IObject Obj, inout bool16 InAbort)\n"
    "  IValueCollection GetCompilerAttrs()\n"
    "class KernelInformation : IKernelInformation\n"
    "  text ServerName()\n"
    "  text DeviceDescription()\n"
    "  text DeviceName()\n"
    "  text GetLocalVersion()\n"
    "  text ManufacturerName()\n"
    "  IPicture DeviceIcon()\n"
    "  IPicture ManufacturerIcon()\n"
    "  text ServerPath()\n"
    "  text ExternalHelpFile()\n"
    "  text StdMenuEntry(in int32 MenuId)\n"
    "  text ExtMenuEntry(in int32 Index)\n"
    "  void GetExtMenuDescription(in int32 Index, out int32 ApplicationID, out text Name, out text Description)\n";

}  // namespace

// find() in resources/resource_table.cpp returns this span for the type library's type and id, and
// the entry point passes its pointer and size on to the platform. It views a string literal, which
// lasts as long as the library stays loaded, so nothing is copied and the caller has nothing to
// free. The text must not become empty, because the entry point reports an empty span as a
// resource not found.
std::span<const std::uint8_t> type_library() {
  // The size leaves out the literal's closing zero byte, so a reader has to go by the size. The
  // text is plain ASCII, so its chars are already the UTF-8 bytes that resources.h promises.
  return {reinterpret_cast<const std::uint8_t*>(kTypeLibrary.data()), kTypeLibrary.size()};
}

}  // namespace component::resources
