// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import Fenlo

// The monitor tab: the CPU and memory gauges on the left, the heaviest processes on the right
// with the two sort buttons over them.
Item {
    id: view
    required property MonitorViewModel model

    component Gauge: Column {
        id: gauge
        property string title
        property string value
        property real fraction
        property color levelColor
        spacing: 5

        Item {
            width: parent.width
            height: Math.max(titleLabel.implicitHeight, valueLabel.implicitHeight)
            PlainText {
                id: titleLabel
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: gauge.title
                font.pixelSize: 12
                font.weight: Font.Medium
                color: Qt.rgba(1, 1, 1, 0.6)
            }
            TabularDigits {
                id: valueLabel
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: gauge.value
                pixelSize: 12
                weight: Font.DemiBold
            }
        }
        Rectangle {
            width: parent.width
            height: 6
            radius: 3
            color: Qt.rgba(1, 1, 1, 0.15)
            Rectangle {
                height: parent.height
                width: Math.max(parent.width * gauge.fraction, 4)
                radius: 3
                color: gauge.levelColor
            }
        }
    }

    component SortButton: Rectangle {
        id: button
        required property var modelData
        implicitWidth: label.implicitWidth + 18
        implicitHeight: label.implicitHeight + 6
        radius: height / 2
        color: Qt.rgba(1, 1, 1, modelData.selected ? 0.22 : 0.08)

        PlainText {
            id: label
            anchors.centerIn: parent
            text: button.modelData.title
            font.pixelSize: 11
            font.weight: Font.Medium
            color: "white"
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            onClicked: view.model.setSort(button.modelData.key)
        }
        ToolTipBubble {
            target: area
            text: button.modelData.help
            anchors.top: parent.bottom
            anchors.topMargin: 4
            anchors.right: parent.right
        }
    }

    // One process; the same item stays with its pid from sample to sample.
    component ProcessItem: Rectangle {
        id: row
        required property int pid
        required property string name
        required property string cpuText
        required property string memoryText
        required property string iconSource
        required property bool isApp
        required property string quitHelp
        objectName: "processRow"
        implicitHeight: Math.max(nameLabel.implicitHeight, 16) + 8
        radius: 7
        color: Qt.rgba(1, 1, 1, 0.07)

        Item {
            id: icon
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            Image {
                anchors.fill: parent
                visible: row.iconSource !== ""
                source: row.iconSource
                sourceSize: Qt.size(32, 32)
                smooth: true
            }
            Symbol {
                anchors.centerIn: parent
                visible: row.iconSource === ""
                name: "gearshape"
                size: 11
                color: Qt.rgba(1, 1, 1, 0.5)
            }
        }
        PlainText {
            id: nameLabel
            anchors.left: icon.right
            anchors.leftMargin: 8
            anchors.right: cpu.left
            anchors.rightMargin: 8 + 4
            anchors.verticalCenter: parent.verticalCenter
            text: row.name
            font.pixelSize: 12
            color: "white"
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Item {
            id: cpu
            anchors.right: memory.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 54
            height: cpuLabel.implicitHeight
            TabularDigits {
                id: cpuLabel
                anchors.right: parent.right
                text: row.cpuText
                pixelSize: 11
                weight: Font.Medium
            }
        }
        Item {
            id: memory
            anchors.right: quit.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 62
            height: memoryLabel.implicitHeight
            TabularDigits {
                id: memoryLabel
                anchors.right: parent.right
                text: row.memoryText
                pixelSize: 11
                weight: Font.Medium
            }
        }
        // Always in its place, so that the columns line up; only applications may be quit.
        Symbol {
            id: quit
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            name: "xmark.circle.fill"
            size: 12
            color: Qt.rgba(1, 1, 1, 0.55)
            opacity: row.isApp ? 1 : 0
            MouseArea {
                id: quitArea
                objectName: "quitArea"
                anchors.fill: parent
                anchors.margins: -3
                enabled: row.isApp
                hoverEnabled: true
                onClicked: view.model.quit(row.pid)
            }
        }
        ToolTipBubble {
            objectName: "quitHelp"
            target: quitArea
            text: row.quitHelp
            anchors.right: quit.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    Column {
        id: gauges
        anchors.left: parent.left
        anchors.top: parent.top
        width: 150
        spacing: 16
        Gauge {
            width: parent.width
            title: view.model.cpuTitle
            value: view.model.cpuValueText
            fraction: view.model.cpuFraction
            levelColor: view.model.cpuColor
        }
        Gauge {
            width: parent.width
            title: view.model.memoryTitle
            value: view.model.memoryValueText
            fraction: view.model.memoryFraction
            levelColor: view.model.memoryColor
        }
    }

    Item {
        id: processes
        anchors.left: gauges.right
        anchors.leftMargin: 18
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom

        Item {
            id: header
            width: parent.width
            height: Math.max(headerLabel.implicitHeight, sortButtons.implicitHeight)
            z: 1
            PlainText {
                id: headerLabel
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: view.model.headerText
                font.pixelSize: 12
                color: Qt.rgba(1, 1, 1, 0.55)
            }
            Row {
                id: sortButtons
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Repeater {
                    model: view.model.sortButtons
                    delegate: SortButton {}
                }
            }
        }

        Flickable {
            objectName: "processList"
            anchors.top: header.bottom
            anchors.topMargin: 6
            anchors.bottom: parent.bottom
            width: parent.width
            visible: view.model.showsRows
            contentHeight: rows.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: rows
                objectName: "processRows"
                width: parent.width
                spacing: 3
                // Rows that reorder under the pointer would take a click meant for another.
                HoverHandler {
                    onHoveredChanged: view.model.pointerOverRows = hovered
                }
                Repeater {
                    model: view.model.rows
                    delegate: ProcessItem {
                        width: rows.width
                    }
                }
            }
        }

        EmptyHint {
            anchors.top: header.bottom
            anchors.topMargin: 6
            anchors.bottom: parent.bottom
            width: parent.width
            visible: !view.model.showsRows
            icon: "cpu"
            text: view.model.hintText
        }
    }
}
