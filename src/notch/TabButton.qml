import QtQuick
import Fenlo

// One tab of the tab bar: a symbol over a capsule that shows which tab is open.
Item {
    id: button
    required property var tab
    signal chosen

    width: 27
    height: 22

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(1, 1, 1, button.tab.capsuleOpacity)
    }
    Symbol {
        anchors.fill: parent
        name: button.tab.symbol
        size: 15
        font.weight: Font.DemiBold
        color: Qt.rgba(1, 1, 1, button.tab.foregroundOpacity)
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.chosen()
    }

    // The tab's title, shown after the pointer rests on the button.
    Rectangle {
        id: tip
        visible: false
        y: parent.height + 6
        x: (parent.width - width) / 2
        z: 10
        width: tipText.implicitWidth + 12
        height: tipText.implicitHeight + 6
        radius: 4
        color: "#3a3a3c"
        border.color: "#505052"
        Text {
            id: tipText
            anchors.centerIn: parent
            text: button.tab.title
            color: "white"
            font.pixelSize: 11
        }
    }
    Timer {
        interval: 700
        running: area.containsMouse
        onTriggered: tip.visible = true
    }
    Connections {
        target: area
        function onContainsMouseChanged() { if (!area.containsMouse) tip.visible = false }
        function onPressed() { tip.visible = false }
    }
}
