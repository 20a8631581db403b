; The Windows installer, for all users: the VST3 into the shared VST3 folder,
; everything else into one folder under Program Files, a Start-menu shortcut
; and an "Apps & features" entry. plugin/install/MakeInstaller.cmake runs
; makensis on it with the defines below and the file lists it writes.
;
;   PRODUCT_NAME COMPANY VERSION PRODUCT_KEY FOLDER_NAME STANDALONE WEBSITE
;   LICENCE FILES UNFILES UNDIRS OUTFILE, and ICON and SIDEBAR when there are

Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
; The VST3 and the Standalone share most of their bytes: a window wide enough
; to see both packs them nearly once.
SetCompressorDictSize 64
; Program Files, Common Files and the machine's registry need it.
RequestExecutionLevel admin

!include MUI2.nsh
!include LogicLib.nsh
!include WordFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT_KEY}"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT_NAME}.lnk"

Name "${PRODUCT_NAME}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${COMPANY}\${FOLDER_NAME}"
; An upgrade goes where the earlier version is.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${COMPANY} - ${PRODUCT_NAME} ${VERSION}"
ShowInstDetails hide
ShowUninstDetails hide

!ifdef ICON
    !define MUI_ICON "${ICON}"
    !define MUI_UNICON "${ICON}"
!endif
!ifdef SIDEBAR
    !define MUI_WELCOMEFINISHPAGE_BITMAP "${SIDEBAR}"
!endif
!define MUI_ABORTWARNING

!define MUI_WELCOMEPAGE_TEXT "This installs ${PRODUCT_NAME} ${VERSION} for all users of this computer: the VST3 plug-in, the Standalone application and the command-line renderer. An earlier version is replaced; your presets and settings are kept.$\r$\n$\r$\nClose the Standalone and any host that uses the plug-in before you go on.$\r$\n$\r$\n$_CLICK"
!insertmacro MUI_PAGE_WELCOME
; The GPL asks no acceptance: the page informs, Next goes on.
!define MUI_PAGE_HEADER_TEXT "Licences"
!define MUI_PAGE_HEADER_SUBTEXT "${PRODUCT_NAME} is free software."
!define MUI_LICENSEPAGE_TEXT_TOP "The licences of ${PRODUCT_NAME} and of everything built into it:"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "You need not accept them to use the program. Click Next to continue."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${LICENCE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "Hosts find the VST3 plug-in in $COMMONFILES64\VST3 (rescan there if the host lists plug-ins only after a scan).$\r$\n$\r$\nThe Standalone is in the Start menu."
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT_NAME}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT_NAME} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "${COMPANY}, GPL-3"

!macro RequireAdministrator
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 != "admin"
        MessageBox MB_ICONSTOP|MB_OK "Installing and removing ${PRODUCT_NAME} needs administrator rights: its files go to Program Files." /SD IDOK
        ; ERROR_ELEVATION_REQUIRED, for scripts that deploy it.
        SetErrorLevel 740
        Quit
    ${EndIf}
!macroend

Function .onInit
    !insertmacro RequireAdministrator
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "DisplayVersion"
    ${If} $0 != ""
        ${VersionCompare} "$0" "${VERSION}" $1
        ${If} $1 == 1
            MessageBox MB_ICONQUESTION|MB_YESNO "${PRODUCT_NAME} $0 is installed, which is newer than this version (${VERSION}). Replace it with ${VERSION}?" /SD IDYES IDYES +2
            Abort
        ${EndIf}
    ${EndIf}
FunctionEnd

Function un.onInit
    !insertmacro RequireAdministrator
FunctionEnd

Section "-${PRODUCT_NAME}" main
    SetShellVarContext all

    ; An earlier version's own uninstaller takes its files away first, so that
    ; nothing it had and this version has not stays behind.
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
    ${AndIf} ${FileExists} "$0\Uninstall.exe"
        DetailPrint "Removing the version installed in $0"
        ; _?= runs it in place and waits; it cannot delete itself then.
        ExecWait '"$0\Uninstall.exe" /S _?=$0' $1
        ${If} $1 != 0
            MessageBox MB_ICONSTOP|MB_OK "The version installed in $0 could not be removed (error $1). Close the Standalone and any host using the plug-in, then try again." /SD IDOK
            SetErrorLevel 2
            Abort
        ${EndIf}
        Delete "$0\Uninstall.exe"
        RMDir "$0"
    ${EndIf}

    !include "${FILES}"

    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    CreateShortCut "${SHORTCUT}" "$INSTDIR\${STANDALONE}" "" "$INSTDIR\${STANDALONE}" 0 SW_SHOWNORMAL "" "${PRODUCT_NAME} Standalone"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${STANDALONE},0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${WEBSITE}"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    SectionGetSize ${main} $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Only what the installer put there: the user's presets and settings, under
; each user's own application data, are theirs.
Section "Uninstall"
    SetShellVarContext all
    ClearErrors
    !include "${UNFILES}"
    ; A file in use (the Standalone running, a host holding the plug-in):
    ; the entry stays, so removing it again later finishes the job.
    ${If} ${Errors}
        MessageBox MB_ICONSTOP|MB_OK "Some files of ${PRODUCT_NAME} are in use and were not removed. Close the Standalone and any host using the plug-in, then uninstall again." /SD IDOK
        SetErrorLevel 2
        Abort
    ${EndIf}
    !include "${UNDIRS}"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    RMDir "$PROGRAMFILES64\${COMPANY}"
    Delete "${SHORTCUT}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
